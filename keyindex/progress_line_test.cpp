#include "keyindex/progress_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace xv::keyindex {
namespace {

// A stream into memory whose bytes are seen only once it is flushed, as a
// terminal sees them.
class MemoryStream {
 public:
  MemoryStream() : stream_(open_memstream(&data_, &size_)) {}
  ~MemoryStream() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(data_);
  }
  std::FILE* get() const { return stream_; }
  std::size_t flushed_size() const { return size_; }
  std::string all() {
    std::fflush(stream_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_;
};

std::string expected_line(std::uint32_t record, std::size_t nodes) {
  char text[64];
  std::snprintf(text, sizeof text, "%u %zu\r", record, nodes);
  return text;
}

// Record numbers across every carry up to 100000, with node counts that
// shrink and grow by digits too; a flushing console gets the same bytes.
TEST(ProgressLine, BytesAreThoseOfPrintfWithAndWithoutFlushing) {
  for (const auto interval : {std::chrono::nanoseconds::zero(), std::chrono::nanoseconds(1)}) {
    MemoryStream console;
    ProgressLine progress(console.get(), interval);
    std::string expected;
    for (std::uint32_t record = 0; record <= 100000; ++record) {
      const std::size_t nodes = record % 7 == 0 ? record / 3 : 10 * record + 9;
      progress.print(record, nodes);
      expected += expected_line(record, nodes);
    }
    // A jump, as after a record that failed to stage.
    progress.print(999999, 1);
    expected += expected_line(999999, 1);
    EXPECT_EQ(console.all(), expected) << "interval " << interval.count();
  }
}

// The carries beyond that (999 -> 1000 up to 999999999 -> 1000000000) and
// the largest record number followed by a new count from 0: the counter
// must not go on from 4294967296.
TEST(ProgressLine, BytesAreThoseOfPrintfAtEveryLargerCarry) {
  MemoryStream console;
  ProgressLine progress(console.get(), std::chrono::nanoseconds::zero());
  std::string expected;
  const auto print = [&](std::uint32_t record, std::size_t nodes) {
    progress.print(record, nodes);
    expected += expected_line(record, nodes);
  };
  for (std::uint64_t power = 1000; power <= 1000000000; power *= 10) {
    for (std::uint64_t record = power - 3; record <= power + 2; ++record) {
      print(static_cast<std::uint32_t>(record), record - 2);
    }
  }
  for (std::uint32_t record = 4294967290u; record != 0; ++record) print(record, 999);
  print(0, 1);
  print(1, 1);
  EXPECT_EQ(console.all(), expected);
}

TEST(ProgressLine, ATerminalSeesTheFirstLineAtOnceAndLaterOnesWithinTheInterval) {
  MemoryStream terminal;
  ProgressLine progress(terminal.get(), std::chrono::hours(1));
  progress.print(0, 1);
  EXPECT_EQ(terminal.flushed_size(), 2u + 2u);  // "0 1\r"
  for (std::uint32_t record = 1; record < 10 * ProgressLine::kClockEvery; ++record) {
    progress.print(record, 1);
  }
  EXPECT_EQ(terminal.flushed_size(), 4u);  // an hour has not passed

  MemoryStream fast;
  ProgressLine every_check(fast.get(), std::chrono::nanoseconds(1));
  for (std::uint32_t record = 0; record < ProgressLine::kClockEvery + 1; ++record) {
    every_check.print(record, 1);
  }
  // Flushed after line 1 and after line kClockEvery + 1.
  EXPECT_EQ(fast.flushed_size(), fast.all().size());

  MemoryStream file;
  ProgressLine quiet(file.get(), std::chrono::nanoseconds::zero());
  for (std::uint32_t record = 0; record < 10 * ProgressLine::kClockEvery; ++record) {
    quiet.print(record, 1);
  }
  EXPECT_EQ(file.flushed_size(), 0u);  // left to the stream's buffer
}

}  // namespace
}  // namespace xv::keyindex
