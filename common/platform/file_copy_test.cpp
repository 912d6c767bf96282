#include "common/platform/file_copy.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "common/platform/input_file.h"

namespace xv::platform {
namespace {

std::string contents(std::FILE* f) {
  std::string bytes(1 << 23, '\0');
  bytes.resize(::pread(::fileno(f), bytes.data(), bytes.size(), 0));
  return bytes;
}

// Each way copies the whole range to its place behind what the output holds,
// over several of its chunks, and moves neither file's position; an input
// shorter than the range is a read error.
// The kernel's way alone, where it can copy.
Status kernel_where_possible(const CopyRange& range) {
  bool not_possible = false;
  Status status = copy_in_kernel(range, not_possible);
  if (not_possible) return Status::not_found("the kernel cannot copy between these files");
  return status;
}

TEST(FileCopy, EveryWayCopiesTheRangeInPlace) {
  std::mt19937 random(7);
  std::string input(3 * (1 << 20) + 12345, '\0');
  for (char& c : input) c = static_cast<char>(random());
  const struct {
    const char* name;
    RangeCopy copy;
  } ways[] = {
      {"in kernel", kernel_where_possible}, {"by hand", copy_by_hand}, {"either", copy_file}};
  for (const auto& way : ways) {
    FilePtr in(std::tmpfile()), out(std::tmpfile());
    ASSERT_EQ(::pwrite(::fileno(in.get()), input.data(), input.size(), 0),
              static_cast<ssize_t>(input.size()));
    ASSERT_EQ(::write(::fileno(out.get()), "HEAD+", 5), 5);
    const Status result =
        way.copy({::fileno(in.get()), "in", ::fileno(out.get()), "out", 5, input.size(), true, 0});
    if (result.is(StatusKind::not_found)) {
      EXPECT_EQ(contents(out.get()), "HEAD+") << "the kernel cannot copy here, and wrote nothing";
      continue;
    }
    ASSERT_TRUE(result.ok()) << way.name << ": " << result.message();
    EXPECT_TRUE(contents(out.get()) == "HEAD+" + input) << way.name;
    EXPECT_EQ(::lseek(::fileno(in.get()), 0, SEEK_CUR), 0) << way.name;
    EXPECT_EQ(::lseek(::fileno(out.get()), 0, SEEK_CUR), 5) << way.name;

    const Status short_input = way.copy(
        {::fileno(in.get()), "in", ::fileno(out.get()), "out", 0, input.size() + 1, false, 0});
    EXPECT_TRUE(short_input.is(StatusKind::io)) << way.name;
    EXPECT_EQ(short_input.error_number(), EIO) << way.name;
    EXPECT_EQ(short_input.message(), "cannot read in: " + std::string(std::strerror(EIO)))
        << way.name;

    // A part from the middle of the input.
    FilePtr part_out(std::tmpfile());
    const Status part = way.copy({::fileno(in.get()), "in", ::fileno(part_out.get()), "out", 0,
                                  input.size() - 1000, false, 1000});
    ASSERT_TRUE(part.ok()) << way.name << ": " << part.message();
    EXPECT_TRUE(contents(part_out.get()) == input.substr(1000)) << way.name;
  }
}

// An output the kernel cannot copy into (a device) is copied by hand, and
// its failure names the output with the errno of the failed write.
TEST(FileCopy, AFailedWriteNamesTheOutput) {
  FilePtr in(std::tmpfile()), full(std::fopen("/dev/full", "wb"));
  ASSERT_TRUE(in && full);
  ASSERT_EQ(::pwrite(::fileno(in.get()), "kot", 3, 0), 3);
  const CopyRange range{
      ::fileno(in.get()), "in", ::fileno(full.get()), "/dev/full", 0, 3, false, 0};
  bool not_possible = false;
  static_cast<void>(copy_in_kernel(range, not_possible));
  EXPECT_TRUE(not_possible);
  const Status result = copy_file(range);
  EXPECT_TRUE(result.is(StatusKind::io));
  EXPECT_EQ(result.error_number(), ENOSPC);
  EXPECT_EQ(result.message(), "cannot write /dev/full: " + std::string(std::strerror(ENOSPC)));
}

}  // namespace
}  // namespace xv::platform
