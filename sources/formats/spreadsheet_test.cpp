/*
 * Tests read_spreadsheet against fixture workbooks. It checks that .ods and .xlsx files with the
 * same content give identical rows, and that a failing callback ends the read with its own Status.
 * It also checks that truncated or byte-damaged copies fail with a message naming the file, and
 * that non-workbooks and a missing file give their own messages. read_rows is the collecting
 * callback that most tests share.
 */
#include "sources/formats/spreadsheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testing/test_support.h"
#include "sources/formats/formats_test_util.h"

namespace xv::sources {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using testing::fixture;

// Appends a copy of each delivered row and returns success so that the read goes on.
Status read_rows(const std::string& path, Rows& rows) {
  return read_spreadsheet(path, [&](const std::vector<std::string>& cells) {
    rows.push_back(cells);
    return Status();
  });
}

// The rows testdata/make_fixtures.py writes, as a spreadsheet shows them.
const Rows kSample = {
    {"TitleLexon", "TextLexon", "Title", "Count", "Ratio", "Added", "Checked"},
    {"kot", "cat", "Kot", "3", "2.5", "2024-01-05", "TRUE"},
    {"żółw", "tortoise\nturtle", "Żółw", "12", "0.1", "", "FALSE"},
    {"pies", "  dog  and  hound ", "", "100000000000", "-1.25", "1999-12-31", ""},
    {"", "no title", "x", "0", "42", "", ""},
};

TEST(Spreadsheet, OdsAndXlsxShowTheSameRows) {
  struct Case {
    const char* file;
    Rows rows;
  };
  // Each case pairs a fixture with the exact rows expected, header included; features.ods shows a
  // repeated "rep" row delivered twice.
  const Case cases[] = {
      // The sheet named Dictionary (here "dictionary", the second).
      {"sample.ods", kSample},
      {"sample.xlsx", kSample},
      // What other writers put in workbooks (testdata/make_fixtures.py, features()).
      {"features.xlsx",
       {{"inline", "rich text", "ab", "2", "TRUE", "#DIV/0!"},
        {"2028-01-06", "50.00%", "1,234.50", "7", "", "two\nlines"},
        {"", "3", "a\rb", "", "", ""}}},
      {"features.ods",
       {{"a bc", "TRUE", "50%"}, {"rep", "rep", ""}, {"rep", "rep", ""}, {"", "2.5", "x\ty\nz\n"}}},
      // No such sheet: the first.
      {"first.ods", {{"TitleLexon", "TextLexon"}, {"ala", "ma kota"}}},
      {"first.xlsx", {{"TitleLexon", "TextLexon"}, {"ala", "ma kota"}}},
  };
  // EXPECT rather than ASSERT lets every case run even after an earlier one fails.
  for (const Case& c : cases) {
    Rows rows;
    const Status status = read_rows(fixture(c.file), rows);
    EXPECT_TRUE(status) << c.file << ": " << status.message();
    EXPECT_EQ(rows, c.rows) << c.file;
  }
}

TEST(Spreadsheet, StopsAtTheCallersError) {
  int calls = 0;
  // The callback fails on its second call; the read must return that Status unchanged and must not
  // call again.
  const Status status = read_spreadsheet(fixture("sample.xlsx"), [&](const auto&) {
    return ++calls == 2 ? Status::error("enough") : Status();
  });
  EXPECT_EQ(status.message(), "enough");
  // Exactly two calls show that the first row was delivered and nothing followed the error.
  EXPECT_EQ(calls, 2);
}

class SpreadsheetFiles : public xv::testing::TempDirTest {};

// A workbook cut anywhere, or with bytes damaged, gives an error naming it
// (or, cut only in what is not needed, the same rows): never a crash.
TEST_F(SpreadsheetFiles, CutAndDamagedWorkbooksFailCleanly) {
  for (const char* name : {"sample.ods", "sample.xlsx"}) {
    const std::string bytes = xv::testing::read_file(fixture(name));
    const std::string copy = path(name).string();
    // The cut size grows by about an eighth each step: 0 through 8, then 10, 12, 14, 16, 19 and so
    // on. Every small size is tried and fewer large ones, and every copy is strictly shorter than
    // the whole file.
    for (std::size_t size = 0; size < bytes.size(); size += 1 + size / 8) {
      xv::testing::write_file(copy, bytes.substr(0, size));
      Rows rows;
      const Status status = read_rows(copy, rows);
      EXPECT_FALSE(status) << name << " cut at " << size;
      // The message must contain the copy's path, so the failing file can be told apart.
      EXPECT_NE(status.message().find(copy), std::string::npos) << status.message();
    }
    // Every 97th byte is XORed with 0x55, one byte at a time, each on a fresh copy of the whole
    // file.
    for (std::size_t at = 0; at < bytes.size(); at += 97) {
      std::string damaged = bytes;
      damaged[at] = static_cast<char>(damaged[at] ^ 0x55);
      xv::testing::write_file(copy, damaged);
      Rows rows;
      const Status status = read_rows(copy, rows);
      // A flipped byte may land where no reader looks, so success is allowed; only a failure has
      // to name the file.
      if (status) continue;  // a byte nothing reads
      EXPECT_NE(status.message().find(copy), std::string::npos) << status.message();
    }
  }
}

TEST_F(SpreadsheetFiles, OtherFilesAreNamed) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message_part;
  };
  // sample.xlsx whose directory says its first member holds 4 GB.
  std::string huge = xv::testing::read_file(fixture("sample.xlsx"));
  // Finds the first ZIP central directory header by its signature.
  const std::size_t entry = huge.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(entry, std::string::npos);
  // Offset 24 of a central directory header is the uncompressed size field, so overwriting it
  // gives a member an impossible size.
  huge.replace(entry + 24, 4, "\xff\xff\xff\xf0");
  // The last case puts .ods content under an .xlsx name; the extension decides, so the xlsx reader
  // runs and fails on it.
  const Case cases[] = {
      {"huge.xlsx", huge, "huge.xlsx: a damaged ZIP archive (a member's sizes are impossible)"},
      {"text.xlsx", "TitleLexon,TextLexon\n", "text.xlsx: not an Excel workbook (.xlsx)"},
      {"text.ods", "", "text.ods: not an OpenDocument spreadsheet (.ods)"},
      {"ods.xlsx", xv::testing::read_file(fixture("sample.ods")), "ods.xlsx: not a readable"},
  };
  for (const Case& c : cases) {
    xv::testing::write_file(path(c.name), c.bytes);
    Rows rows;
    const Status status = read_rows(path(c.name).string(), rows);
    EXPECT_FALSE(status) << c.name;
    EXPECT_NE(status.message().find(c.message_part), std::string::npos) << status.message();
  }
  Rows rows;
  // A path that does not exist fails while the file is read, before any format check.
  EXPECT_NE(read_rows(path("none.ods").string(), rows).message().find("cannot open"),
            std::string::npos);
}

}  // namespace
}  // namespace xv::sources
