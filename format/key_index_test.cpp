/*
 * Tests the byte layout of the key index header, slot values and index records by comparing
 * encodings with exact byte strings and decoding them back. Beyond round trips, it covers text
 * fields cut to fit their width, a label with no NUL, the file size at which the index mode
 * changes, and index records cut short at every length.
 */
#include "format/key_index.h"

#include <gtest/gtest.h>

#include <string>

namespace xv::format {
namespace {

// Copies the header bytes into a string, so EXPECT_EQ compares and prints whole byte strings.
std::string bytes_of(const HeaderBytes& b) { return std::string(b.begin(), b.end()); }

TEST(KeyIndexHeader, NewHeaderHoldsLabelLinkAndFixedWordsOnly) {
  // The header keyindex starts from, before the sections are placed.
  const std::string expected = std::string(
                                   "\0\0\0\0"
                                   "PL-EN",
                                   9) +
                               std::string(11, '\0') +
                               std::string(
                                   "\x2c\0\0\0"
                                   "\0\0\0\0"
                                   "\x9a\x02\0\0",
                                   12) +
                               "sms://+48123" + std::string(20, '\0') + std::string(12, '\0');
  EXPECT_EQ(bytes_of(encode_header(make_header("PL-EN", "sms://+48123"))), expected);
}

TEST(KeyIndexHeader, WorkedExampleHeaderEncodesAndDecodes) {
  // The header of the two-record example in docs/xv2-format.md.
  KeyIndexHeader h = make_header("PL", "sms://+48000000000");
  h.index_mode = kModeOffsets;
  // Two nodes and two records give a node table at 76, an offset table at 76 + 27 × 2 = 130 and a
  // record area at 130 + 4 × 2 = 138.
  place_sections(h, 2, 2);
  const HeaderBytes b = encode_header(h);
  const unsigned char expected[kHeaderSize] = {
      0x01, 0,   0,   0,   'P',  'L', 0,   0,   0,    0,   0,   0,   0,    0,    0,   0,
      0,    0,   0,   0,   0x2c, 0,   0,   0,   0x02, 0,   0,   0,   0x9a, 0x02, 0,   0,
      's',  'm', 's', ':', '/',  '/', '+', '4', '8',  '0', '0', '0', '0',  '0',  '0', '0',
      '0',  '0', 0,   0,   0,    0,   0,   0,   0,    0,   0,   0,   0,    0,    0,   0,
      0x8a, 0,   0,   0,   0x4c, 0,   0,   0,   0x82, 0,   0,   0};
  EXPECT_EQ(bytes_of(b), std::string(reinterpret_cast<const char*>(expected), kHeaderSize));

  const KeyIndexHeader back = decode_header(b.data());
  EXPECT_EQ(back.index_mode, 1u);
  EXPECT_EQ(back.label, "PL");
  EXPECT_EQ(back.contact, "sms://+48000000000");
  EXPECT_TRUE(back.fixed_words_in_place());
  EXPECT_EQ(back.record_count, 2u);
  EXPECT_EQ(back.node_table_offset, 76u);
  EXPECT_EQ(back.offset_table_offset, 130u);
  EXPECT_EQ(back.record_area_offset, 138u);
  EXPECT_EQ(back.declared_node_count(), 2u);
  EXPECT_EQ(bytes_of(encode_header(back)), bytes_of(b));
}

TEST(KeyIndexHeader, FieldsAreCutToFitAndReadUpToTheirEnd) {
  // A 17-character label and a 40-character contact, both longer than their fields allow.
  const HeaderBytes b = encode_header(make_header("0123456789ABCDEFG", std::string(40, '9')));
  EXPECT_EQ(b[kLabelOffset + 15], '\0');  // at most 15 bytes and a NUL
  EXPECT_EQ(b[kContactOffset + 31], '\0');
  const KeyIndexHeader back = decode_header(b.data());
  // Only the first 15 label characters survive; the 16th byte of the field holds the NUL.
  EXPECT_EQ(back.label, "0123456789ABCDE");
  EXPECT_EQ(back.contact, std::string(31, '9'));

  // A damaged file: a label field with no NUL is read up to its end.
  HeaderBytes damaged = b;
  damaged[kLabelOffset + 15] = 'X';
  // With its NUL overwritten, the label reads all 16 bytes of the field.
  EXPECT_EQ(decode_header(damaged.data()).label, "0123456789ABCDEX");
}

TEST(KeyIndexHeader, IndexModeFollowsTheFileSize) {
  // The change from index mode 1 to mode 2 falls between these two sizes.
  EXPECT_EQ(index_mode_for_size(0x7FFFFF), kModeOffsets);
  EXPECT_EQ(index_mode_for_size(0x800000), kModeRecordNumbers);
}

TEST(Slot, ValuesDecode) {
  // A slot value of zero is empty; link and leaf payloads come back unchanged, up to
  // kMaxSlotPayload.
  EXPECT_EQ(decode_slot(0).kind, SlotKind::empty);
  EXPECT_EQ(decode_slot(link_value(5)).kind, SlotKind::link);
  EXPECT_EQ(decode_slot(link_value(5)).payload, 5u);
  EXPECT_EQ(decode_slot(leaf_value(0)).kind, SlotKind::leaf);
  EXPECT_EQ(decode_slot(leaf_value(kMaxSlotPayload)).payload, kMaxSlotPayload);
}

TEST(IndexRecord, EncodesAndDecodesByteForByte) {
  // A record with a 2-byte title and 3-byte text takes 1 + 2 + 4 + 2 + 3 = 12 bytes: title length,
  // title, four-byte record number, two-byte text length, text.
  std::string bytes(index_record_size(2, 3), '\0');
  encode_index_record(reinterpret_cast<unsigned char*>(bytes.data()), "ad", 258, "xyz");
  EXPECT_EQ(bytes, std::string("\x02"
                               "ad"
                               "\x02\x01\0\0"
                               "\x03\0"
                               "xyz",
                               12));
  // The second argument is only stored as the record's offset in the result.
  const auto r = decode_index_record(bytes, 138);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->offset, 138u);
  EXPECT_EQ(r->title, "ad");
  EXPECT_EQ(r->record_number, 258u);
  EXPECT_EQ(r->text, "xyz");
  EXPECT_EQ(r->size(), 12u);
  // Cut anywhere, it does not fit.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_FALSE(decode_index_record(std::string_view(bytes).substr(0, n))) << n;
  }
}

}  // namespace
}  // namespace xv::format
