#include "format/key_index_view.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common/testing/test_support.h"
#include "format/key_index_stats.h"
#include "format/key_index_verify.h"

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
  EXPECT_EQ(view.check_key_index().message(), "");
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
  EXPECT_NE(KeyIndexView("").check_key_index().message().find("0 bytes long"), std::string::npos);
  std::string packed = from_hex(kTwoRecordHex);
  packed[20] = 45;
  EXPECT_EQ(KeyIndexView(packed).check_key_index().message(),
            "the word at offset 20 is 45, not 44");
  packed[20] = 44;
  packed[28] = 0;
  EXPECT_NE(KeyIndexView(packed).check_key_index().message().find("not 666"), std::string::npos);
}

// Opening from a path: the file mapped, or a stream read as far as the
// header declares, or a reason for no view.
class KeyIndexViewOpen : public xv::testing::TempDirTest {};

TEST_F(KeyIndexViewOpen, ARegularFileIsMappedWhole) {
  const std::string bytes = from_hex(kTwoRecordHex) + "extra";
  xv::testing::write_file(path("a.xv2"), bytes);
  KeyIndexView::OpenResult opened = KeyIndexView::open(path("a.xv2").string());
  ASSERT_TRUE(opened) << opened.error.status.message();
  EXPECT_EQ(opened.view->bytes(), bytes);
  EXPECT_EQ(find_exact(*opened.view, "\x01\x02").entries.at(0).title, "ad");
  EXPECT_FALSE(opened.view->changed_while_open());
}

TEST_F(KeyIndexViewOpen, ReasonsForNoView) {
  std::filesystem::create_directories(path("folder.xv2"));
  xv::testing::write_file(path("packed.xv1"), std::string("\x02\0\0\0ad\x03\0\0\0xyz", 13));
  xv::testing::write_file(path("empty.xv2"), "");
  const std::string missing = path("missing.xv2").string();
  struct Case {
    std::string path;
    StatusKind kind;
    int error_number;
    std::string message;
    std::uint64_t problem_offset;
  } cases[] = {
      {missing, StatusKind::io, ENOENT, "cannot open " + missing + ": No such file or directory",
       0},
      {path("folder.xv2").string(), StatusKind::io, EISDIR,
       "cannot read " + path("folder.xv2").string() + ": it is a directory", 0},
      {path("packed.xv1").string(), StatusKind::bad_input, 0,
       path("packed.xv1").string() +
           " is not a key index file (.xv2): it is 13 bytes long, shorter than the 76-byte "
           "header of a key index file",
       0},
      {"/dev/zero", StatusKind::bad_input, 0,
       "/dev/zero is not a key index file (.xv2): the word at offset 20 is 0, not 44", 20},
  };
  for (const Case& c : cases) {
    const KeyIndexView::OpenResult opened = KeyIndexView::open(c.path);
    ASSERT_FALSE(opened) << c.path;
    EXPECT_EQ(opened.error.status.kind(), c.kind) << c.path;
    EXPECT_EQ(opened.error.status.error_number(), c.error_number) << c.path;
    EXPECT_EQ(opened.error.status.message(), c.message);
    if (c.kind == StatusKind::bad_input) {
      ASSERT_EQ(opened.error.problems.size(), 1u);
      EXPECT_EQ(opened.error.problems[0].offset, c.problem_offset);
    }
  }
  // Without the key index requirement (verify) any readable file gives a view.
  EXPECT_TRUE(KeyIndexView::open(path("packed.xv1").string(), false));
  const auto empty = KeyIndexView::open(path("empty.xv2").string(), false);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty.view->file_size(), 0u);
}

// A stream is read up to the end of the last record the offset table names
// and no further: an endless stream of zeros is read only up to its header.
TEST_F(KeyIndexViewOpen, AStreamIsReadAsFarAsItsHeaderDeclares) {
  const auto zero = KeyIndexView::open("/dev/zero", false);
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero.view->file_size(), kHeaderSize);

  for (const std::uint32_t mode : {1u, 2u}) {
    const std::string file = build_index(seven_records(), seven_records_nodes(), "PL", mode);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // In mode 1 bytes follow the file; they are not read.
    const bool more = mode == 1;
    const std::string sent = file + std::string(more ? 1000 : 0, 'j');
    ASSERT_EQ(::write(fds[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    ::close(fds[1]);
    const auto opened = KeyIndexView::open("/dev/fd/" + std::to_string(fds[0]));
    ASSERT_TRUE(opened) << opened.error.status.message();
    EXPECT_TRUE(opened.view->bytes() == file) << "mode " << mode;
    EXPECT_EQ(verify(*opened.view).total, verify(KeyIndexView(file)).total + (more ? 1 : 0))
        << "bytes that follow are reported";
    EXPECT_EQ(opened.view->stream_goes_on(), more);
    if (more) {
      char next = 0;
      EXPECT_EQ(::read(fds[0], &next, 1), 1);  // one byte was read to see that the stream goes on
      EXPECT_EQ(next, 'j');
    }
    ::close(fds[0]);
  }
}

// A mapped file cut short while it is read: the reads past its new end see
// zeros instead of ending the program, and the view says that it changed.
TEST_F(KeyIndexViewOpen, AFileCutShortWhileMappedIsReportedNotFatal) {
  std::vector<TestRecord> records;
  for (int i = 0; i < 400; ++i) {
    records.push_back({"a b" + std::to_string(i), std::string(5000, 'x')});
  }
  const std::string bytes = build_index(records, {{}}, "PL", 1);  // no key digits: no leaves
  xv::testing::write_file(path("big.xv2"), bytes);
  const auto opened = KeyIndexView::open(path("big.xv2").string());
  ASSERT_TRUE(opened);
  const KeyIndexView& view = *opened.view;
  EXPECT_TRUE(verify(view).sound());
  EXPECT_FALSE(view.changed_while_open());

  std::filesystem::resize_file(path("big.xv2"), 4096);
  EXPECT_TRUE(view.changed_while_open());    // noticed by size alone
  const VerifyReport report = verify(view);  // reads every page: no SIGBUS
  EXPECT_FALSE(report.sound());
  EXPECT_EQ(view.record(399)->title, "");  // zeros where the record was
  (void)gather_statistics(view, {true, 10, 10});
  EXPECT_TRUE(view.changed_while_open());
  EXPECT_NE(view.changed_message().find("big.xv2 changed size while it was read"),
            std::string::npos);

  // Grown back to its old size (zeros), it still counts as changed: pages
  // were lost.
  std::filesystem::resize_file(path("big.xv2"), bytes.size());
  EXPECT_TRUE(view.changed_while_open());
}

}  // namespace
}  // namespace xv::format
