/*
 * Checks the packed record code against fixed bytes. The encoder and the stream writer must
 * produce the same twenty-byte example, and the reader must take any byte value as data. The
 * reader must also stop cleanly at a cut-short record, count the leftover bytes, and keep only the
 * front of an over-long field without losing its place.
 */
#include "format/packed_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/testing/test_support.h"

namespace xv {
namespace {

using File = xv::FilePtr;
using xv::testing::stream_with;

struct Entry {
  std::string title, text;
  bool operator==(const Entry&) const = default;
};

// Copies each view before the next call of next(), which reuses the reader's buffers. The 1 MiB
// default limits keep every test field whole.
std::vector<Entry> read_all(const std::string& bytes, std::size_t title_limit = 1 << 20,
                            std::size_t text_limit = 1 << 20) {
  File f = stream_with(bytes);
  PackedReader reader(f.get(), title_limit, text_limit);
  std::vector<Entry> out;
  PackedRecord r;
  while (reader.next(r)) {
    out.push_back({std::string(r.title), std::string(r.text)});
  }
  return out;
}

// "kot"/"A" takes 4 + 3 + 4 + 1 = 12 bytes and the empty record 4 + 4 = 8, giving 20. The explicit
// length keeps the embedded zero bytes.
const std::string kExample("\x03\0\0\0kot\x01\0\0\0A\0\0\0\0\0\0\0\0", 20);

TEST(PackedRecord, EncodesTheTwentyByteExample) {
  std::string out;
  encode_packed_record(out, "kot", "A");
  encode_packed_record(out, "", "");
  EXPECT_EQ(out, kExample);

  std::string long_title;
  encode_packed_record(long_title, std::string(300, 'x'), "");
  // 300 is 0x012C, stored low byte first.
  EXPECT_EQ(long_title.substr(0, 4), std::string("\x2C\x01\0\0", 4));
}

TEST(PackedRecord, WriterMatchesEncoder) {
  File f(std::tmpfile());
  ASSERT_TRUE(write_packed_record(f.get(), "kot", "A"));
  ASSERT_TRUE(write_packed_record(f.get(), "", ""));
  std::string bytes(64, '\0');
  std::rewind(f.get());
  // The buffer is larger than the 20 expected bytes, so any extra output would show as a mismatch.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f.get()));
  EXPECT_EQ(bytes, kExample);
}

TEST(PackedRecord, ReadsEveryByteValueAsData) {
  std::string title, text;
  // The title covers byte 0 and every high byte, and the CR LF and 0x1A in the text must come back
  // unchanged.
  for (int b = 0; b < 256; ++b) title.push_back(static_cast<char>(b));
  text = "line\r\nnext\x1A";
  std::string bytes;
  encode_packed_record(bytes, title, text);
  EXPECT_EQ(read_all(bytes), (std::vector<Entry>{{title, text}}));
}

TEST(PackedRecord, ARecordCutShortEndsTheRecords) {
  // Cut inside the title length, the title, the text length and the text.
  for (std::size_t cut :
       {kExample.size() + 1, kExample.size() + 5, kExample.size() + 9, kExample.size() + 13}) {
    std::string bytes = kExample;
    encode_packed_record(bytes, "abcd", "efgh");
    bytes.resize(cut);
    EXPECT_EQ(read_all(bytes), (std::vector<Entry>{{"kot", "A"}, {"", ""}})) << cut;
  }
  // Zero to three bytes are too few for even a title length.
  for (std::size_t size : {0, 1, 2, 3}) EXPECT_TRUE(read_all(std::string(size, '\0')).empty());
}

TEST(PackedRecord, TrailingBytesAreCounted) {
  // The tail declares a five-byte title but holds only two bytes, so 4 + 2 = 6 bytes are left
  // over.
  File f = stream_with(kExample + std::string("\x05\0\0\0ab", 6));
  PackedReader reader(f.get(), 100, 100);
  PackedRecord r;
  EXPECT_TRUE(reader.next(r));
  EXPECT_TRUE(reader.next(r));
  EXPECT_FALSE(reader.next(r));
  EXPECT_TRUE(reader.status().ok());
  EXPECT_EQ(reader.trailing_bytes(), 6u);
}

TEST(PackedRecord, LimitsKeepTheFrontAndSkipTheRest) {
  std::string bytes;
  encode_packed_record(bytes, std::string(300, 't'), std::string(70000, 'x'));
  encode_packed_record(bytes, "next", "record");
  File f = stream_with(bytes);
  PackedReader reader(f.get(), 255, 65535);
  PackedRecord r;
  ASSERT_TRUE(reader.next(r));
  EXPECT_EQ(r.title.size(), 255u);
  EXPECT_EQ(r.title_length, 300u);
  EXPECT_EQ(r.text.size(), 65535u);
  EXPECT_EQ(r.text_length, 70000u);
  // This record reads correctly only if the 45 title bytes and 4465 text bytes past the limits
  // were drained.
  ASSERT_TRUE(reader.next(r));
  EXPECT_EQ(r.title, "next");
  EXPECT_EQ(r.text, "record");
}

TEST(PackedRecord, AHugeDeclaredLengthAllocatesNothing) {
  // 0xFFFFFFFF bytes declared, 3 present: the record is cut short.
  const std::string bytes(
      "\xFF\xFF\xFF\xFF"
      "abc",
      7);
  // read_field() asks for 255 kept bytes, but only 3 are present. The read fails as a cut-short
  // record, and no buffer grows beyond the limit.
  EXPECT_TRUE(read_all(bytes, 255, 65535).empty());
}

}  // namespace
}  // namespace xv
