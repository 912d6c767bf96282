#include "format/key_index_view.h"

#include <gtest/gtest.h>

#include "format/test_index_builder.h"

namespace xv::format {
namespace {

using namespace test;

// The 162-byte file of two records whose digit strings are 1 2 and 1 3, each
// with a 2-byte title and a 3-byte text, written out byte by byte.
const std::string kTwoRecordHex =
    // header: mode 1, label "PL", 44, record count 2, 666
    "01000000 504c0000000000000000000000000000 2c000000 02000000 9a020000"
    // contact link "sms://+48000000000", zero-filled to 32 bytes
    "736d733a2f2f2b3438303030303030303030 0000000000000000000000000000"
    // record area 138, node table 76, offset table 130
    "8a000000 4c000000 82000000"
    // node 0: slot 1 links to node 1
    "000000 020000 000000 000000 000000 000000 000000 000000 000000"
    // node 1: slot 2 leaf 2 x 138 + 1, slot 3 leaf 2 x 150 + 1
    "000000 000000 150100 2d0100 000000 000000 000000 000000 000000"
    // offset table: 138, 150
    "8a000000 96000000"
    // index records: "ad" #0 "xyz", "ag" #1 "xyz"
    "02 6164 00000000 0300 78797a"
    "02 6167 01000000 0300 78797a";

TEST(TestIndexBuilder, BuildsTheTwoRecordWorkedExampleByteForByte) {
  const std::string expected = from_hex(kTwoRecordHex);
  ASSERT_EQ(expected.size(), 162u);
  EXPECT_EQ(build_index(two_records(), two_records_nodes()), expected);
  // In index mode 2 the two leaves read 01 00 00 and 03 00 00.
  const std::string mode2 = build_index(two_records(), two_records_nodes(), "PL", 2);
  EXPECT_EQ(mode2.substr(103 + 6, 6), from_hex("010000 030000"));
}

TEST(KeyIndexView, ReadsHeaderSlotsAndRecordsOfTheWorkedExample) {
  const std::string bytes = from_hex(kTwoRecordHex);
  const KeyIndexView view(bytes);
  EXPECT_EQ(view.not_key_index_reason(), "");
  const KeyIndexHeader& h = view.header();
  EXPECT_EQ(h.index_mode, 1u);
  EXPECT_EQ(h.label, "PL");
  EXPECT_EQ(h.contact, "sms://+48000000000");
  EXPECT_EQ(h.record_count, 2u);
  EXPECT_EQ(h.record_area_offset, 138u);
  EXPECT_EQ(h.node_table_offset, 76u);
  EXPECT_EQ(h.offset_table_offset, 130u);
  EXPECT_EQ(view.node_count(), 2u);
  EXPECT_EQ(view.offset_entries(), 2u);

  const auto link = view.slot(0, 1);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->kind, SlotKind::link);
  EXPECT_EQ(link->payload, 1u);
  EXPECT_EQ(view.slot(0, 0)->kind, SlotKind::empty);
  const auto leaf = view.slot(1, 3);
  ASSERT_TRUE(leaf);
  EXPECT_EQ(leaf->kind, SlotKind::leaf);
  EXPECT_EQ(leaf->raw, 301u);
  EXPECT_EQ(leaf->payload, 150u);
  EXPECT_FALSE(view.slot(2, 0));  // no node 2
  EXPECT_FALSE(view.slot(0, 9));

  const auto record = view.leaf_record(leaf->payload);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->offset, 150u);
  EXPECT_EQ(record->title, "ag");
  EXPECT_EQ(record->record_number, 1u);
  EXPECT_EQ(record->text, "xyz");
  EXPECT_EQ(view.record(0)->title, "ad");
  EXPECT_FALSE(view.record(2));
  EXPECT_FALSE(view.leaf_record(139));  // inside a record: parses, but as garbage
  EXPECT_FALSE(view.record_at(155));    // a record that would run past the end
}

TEST(KeyIndexView, ClipsEveryCountToTheBytesPresent) {
  std::string bytes = from_hex(kTwoRecordHex);
  bytes[24] = '\xff';  // record count 255
  bytes[25] = '\xff';
  bytes[72] = '\x00';  // offset table offset 256 + ... well beyond the nodes
  bytes[73] = '\x10';
  const KeyIndexView view(bytes);
  EXPECT_LE(std::uint64_t{view.node_count()} * 27, bytes.size());
  EXPECT_EQ(view.offset_entries(), 0u);  // the offset table lies beyond the end
  EXPECT_FALSE(view.record(0));
}

TEST(KeyIndexView, NamesWhyAFileIsForeign) {
  EXPECT_NE(KeyIndexView("").not_key_index_reason().find("0 bytes long"), std::string::npos);
  std::string packed = from_hex(kTwoRecordHex);
  packed[20] = 45;
  EXPECT_EQ(KeyIndexView(packed).not_key_index_reason(), "the word at offset 20 is 45, not 44");
  packed[20] = 44;
  packed[28] = 0;
  EXPECT_NE(KeyIndexView(packed).not_key_index_reason().find("not 666"), std::string::npos);
}

}  // namespace
}  // namespace xv::format
