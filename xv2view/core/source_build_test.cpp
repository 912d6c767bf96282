// Every kind of source Tabulo exports opens in the viewer with the key
// index Tabulo and keyindex write for it, byte for byte, and exports the
// packed dictionary Tabulo writes.
#include "xv2view/core/source_build.h"

#include <gtest/gtest.h>

#include "common/testing/test_support.h"
#include "xv2view/core/dictionary.h"
#include "xv2view/core/save.h"

namespace xv::xv2view {
namespace {

class SourceBuildTest : public xv::testing::TempDirTest {};

TEST_F(SourceBuildTest, EverySourceGivesWhatTabuloAndKeyindexWrite) {
  const std::string root = XV_SOURCE_DIR;
  const std::vector<std::string> sources = {
      root + "/tabulo/testdata/dictionary.mdb",
      root + "/tabulo/testdata/dictionary.accdb",
      root + "/tabulo/testdata/dictionary_polish.mdb",
      root + "/sources/testdata/hyphens.csv",
      root + "/sources/testdata/hyphens.tsv",
      root + "/sources/testdata/hyphens.sqlite",
      root + "/sources/testdata/hyphens.ods",
      root + "/sources/testdata/hyphens.xlsx",
      root + "/sources/testdata/hyphens_dictd.index",
      root + "/sources/testdata/hyphens_stardict.ifo",
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    ASSERT_TRUE(is_export_source(source));
    const auto tabulo = xv::testing::run(
        {xv::testing::program("Tabulo"), "--db", source, "--out", path("x.xv1").string()}, dir_);
    OpenResult opened = open_dictionary(source, XV2VIEW_CONTACT_LINK);
    if (tabulo.status != 0) {
      // A source the export cannot read (yet): the viewer refuses it with
      // the export's own reason.
      EXPECT_EQ(opened.dictionary, nullptr);
      EXPECT_NE(tabulo.err.find(opened.status.message()), std::string::npos)
          << opened.status.message() << " | " << tabulo.err;
      continue;
    }
    const auto keyindex = xv::testing::run({xv::testing::program("keyindex"), "PL", "x"}, dir_);
    ASSERT_EQ(keyindex.status, 0) << keyindex.err;

    ASSERT_NE(opened.dictionary, nullptr) << opened.status.message();
    EXPECT_EQ(opened.dictionary->kind(), SourceKind::database);
    ASSERT_TRUE(
        save_key_index(*opened.dictionary, "PL", XV2VIEW_CONTACT_LINK, path("y.xv2").string())
            .ok());
    EXPECT_EQ(xv::testing::read_file(path("y.xv2")), xv::testing::read_file(path("x.xv2")));
    ASSERT_TRUE(export_packed(*opened.dictionary, path("y.xv1").string()).ok());
    EXPECT_EQ(xv::testing::read_file(path("y.xv1")), xv::testing::read_file(path("x.xv1")));
  }
  // No temporary folder of the export is left behind.
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
    EXPECT_FALSE(e.path().filename().string().starts_with("xv2view-")) << e.path();
}

// Cancelled at the first progress call, which comes while the export reads
// the rows: nothing opens and no temporary folder is left.
TEST_F(SourceBuildTest, CancelledWhileTheRowsAreRead) {
  const std::string root = XV_SOURCE_DIR;
  for (const std::string& source :
       {root + "/tabulo/testdata/dictionary.mdb", root + "/sources/testdata/hyphens.csv"}) {
    SCOPED_TRACE(source);
    std::vector<double> calls;
    const OpenResult opened = open_dictionary(source, XV2VIEW_CONTACT_LINK, [&](double done) {
      calls.push_back(done);
      return false;
    });
    EXPECT_EQ(opened.dictionary, nullptr);
    EXPECT_TRUE(opened.status.is(StatusKind::cancelled)) << opened.status.message();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_LE(calls[0], 0.5);  // the export's half
  }
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
    EXPECT_FALSE(e.path().filename().string().starts_with("xv2view-")) << e.path();
}

TEST_F(SourceBuildTest, ASourceThatCannotBeReadSaysWhy) {
  xv::testing::write_file(path("words.csv"), std::string("SQLite format 3\0", 16));
  const OpenResult opened = open_dictionary(path("words.csv").string(), XV2VIEW_CONTACT_LINK);
  EXPECT_EQ(opened.dictionary, nullptr);
  EXPECT_NE(opened.status.message().find("words.csv"), std::string::npos)
      << opened.status.message();
}

}  // namespace
}  // namespace xv::xv2view
