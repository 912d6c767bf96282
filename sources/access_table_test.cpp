// AccessTable reading a database that another program truncates while it is
// read: the memory-mapped pages past the new end would raise SIGBUS, which
// must not end the program; the table tells that the file changed.
#include "sources/access_table.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/testing/test_support.h"
#include "sources/testdata/fixture_path.h"

namespace xv::sources {
namespace {

namespace fs = std::filesystem;

class AccessTableTest : public xv::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    folder_ = dir_;
    database_ = folder_ / "lexon.mdb";
    fs::copy_file(access_fixture("dictionary.mdb"), database_);
  }

  // Reads every row as the export does, to the first failure.
  ExportResult read_all(AccessTable& table) {
    ExportResult failure;
    while (table.next_row()) {
      for (std::size_t column = 0; column < 3; ++column) {
        table.value(column, failure);
        if (!failure.ok()) return failure;
      }
    }
    return failure;
  }

  fs::path folder_, database_;
};

TEST_F(AccessTableTest, ADatabaseCutShortWhileReadFailsToRead) {
  // Cut after the table is opened, at points that leave the rows' pages,
  // or only the long memo's, beyond the end.
  for (const off_t cut : {8192, 65536, 131072}) {
    SCOPED_TRACE(cut);
    fs::copy_file(access_fixture("dictionary.mdb"), database_,
                  fs::copy_options::overwrite_existing);
    AccessTable table;
    ASSERT_TRUE(table.open_database(database_.string()).ok());
    ASSERT_TRUE(table.open_table("dictionary", {"titlelexon", "textlexon", "title"}).ok());
    ASSERT_TRUE(table.file_unchanged());
    ASSERT_EQ(::truncate(database_.c_str(), cut), 0);
    read_all(table);  // reads past the new end: no SIGBUS
    EXPECT_FALSE(table.file_unchanged());
  }
}

TEST_F(AccessTableTest, AWholeDatabaseReadsWholeAndUnchanged) {
  AccessTable table;
  ASSERT_TRUE(table.open_database(database_.string()).ok());
  ASSERT_TRUE(table.open_table("dictionary", {"titlelexon", "textlexon", "title"}).ok());
  EXPECT_TRUE(read_all(table).ok());
  EXPECT_EQ(table.rows_read(), 17u);
  EXPECT_TRUE(table.file_unchanged());
}

// A column that is not text (ID, an AutoNumber: a Long Integer) is read as
// the number it shows, as every value of the export is text.
TEST_F(AccessTableTest, ANumberColumnReadsAsItsDigits) {
  AccessTable table;
  ASSERT_TRUE(table.open_database(database_.string()).ok());
  ASSERT_TRUE(table.open_table("Dictionary", {"id", "titlelexon"}).ok());
  std::vector<std::string> ids;
  ExportResult failure;
  while (table.next_row()) {
    const auto id = table.value(0, failure);
    ASSERT_TRUE(failure.ok()) << failure.description();
    ASSERT_TRUE(id.has_value());
    ids.emplace_back(*id);
  }
  std::vector<std::string> expected;
  for (int i = 1; i <= 17; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(ids, expected);
}

}  // namespace
}  // namespace xv::sources
