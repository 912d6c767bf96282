#include "keyindex/record_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/testing/test_support.h"
#include "format/packed_record.h"

namespace xv::keyindex {
namespace {

using File = xv::FilePtr;
using xv::testing::stream_with;

// Every record, status and trailing count of RecordReader, as a text.
template <typename Reader>
std::string read_all(Reader& reader) {
  std::string out;
  PackedRecord r;
  for (;;) {
    if (!reader.next(r)) {
      out += "status '" + reader.status().message() + "' trailing " +
             std::to_string(reader.trailing_bytes());
      return out;
    }
    out += std::to_string(r.title_length) + ":" + std::string(r.title) + "|" +
           std::to_string(r.text_length) + ":" + std::string(r.text) + "\n";
  }
}

// The block reader gives what the field-by-field reader of the shared
// library gives: the same records, cuts at the limits, end and trailing bytes,
// whatever the block size and wherever the file ends.
TEST(RecordReader, MatchesPackedReaderOnGeneratedFiles) {
  std::uint64_t state = 7;
  const auto next = [&state](std::uint64_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % n;
  };
  for (int file = 0; file < 60; ++file) {
    std::string bytes;
    const int records = static_cast<int>(next(40));
    for (int i = 0; i < records; ++i) {
      const auto size = [&](std::size_t limit) {
        switch (next(8)) {
          case 0:
            return std::size_t{0};
          case 1:
            return limit + 1 + next(3 * limit);  // over the limit
          default:
            return next(limit + 1);
        }
      };
      std::string title(size(20), 'a'), text(size(50), 'b');
      for (char& c : title) c = static_cast<char>(next(256));
      for (char& c : text) c = static_cast<char>(next(256));
      encode_packed_record(bytes, title, text);
    }
    if (next(2) == 0 && !bytes.empty()) bytes.resize(next(bytes.size()));  // cut anywhere
    File a = stream_with(bytes);
    File b = stream_with(bytes);
    PackedReader simple(a.get(), 20, 50);
    // The smallest block that holds both kept fields, and a roomy one.
    RecordReader fast(b.get(), "in", 20, 50, next(2) == 0 ? 1 : 4096);
    ASSERT_EQ(read_all(fast), read_all(simple)) << "file " << file;
  }
}

// A failed read is an error with the errno of that read (a stream opened
// for writing only: EBADF), whatever errno holds when the caller asks.
TEST(RecordReader, AReadErrorKeepsItsErrno) {
  File out(std::fopen("/dev/null", "wb"));
  ASSERT_TRUE(out);
  RecordReader reader(out.get(), "in.xv1", 20, 50);
  PackedRecord record;
  EXPECT_FALSE(reader.next(record));
  errno = 0;
  EXPECT_TRUE(reader.status().is(StatusKind::io));
  EXPECT_EQ(reader.status().error_number(), EBADF);
  EXPECT_EQ(reader.status().message(), "cannot read in.xv1: " + std::string(std::strerror(EBADF)));
  // The simple reader says the same of the same stream.
  File again(std::fopen("/dev/null", "wb"));
  PackedReader simple(again.get(), 20, 50, "in.xv1");
  EXPECT_FALSE(simple.next(record));
  EXPECT_EQ(simple.status().message(), reader.status().message());
  EXPECT_EQ(simple.status().error_number(), EBADF);
}

}  // namespace
}  // namespace xv::keyindex
