// Saving for the phone and exporting the packed dictionary give the bytes
// keyindex and linepack write, from every kind of source; a failed save
// leaves the previous file, and the source is never written over.
#include "xv2view/core/save.h"

#include <gtest/gtest.h>

#include "common/testing/test_support.h"
#include "xv2view/core/test_dictionaries.h"

namespace xv::xv2view {
namespace {

// Seed 21 gives 400 entries, saved both as packed and as text. ref holds a second packed copy, so
// the reference key index is built there without touching dict.xv2 in the main folder.
class SaveTest : public xv::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    entries_ = test::generated(21, 400);
    xv::testing::write_file(path("dict.xv1"), test::packed(entries_));
    xv::testing::write_file(path("dict.txt"), test::text_lines(entries_));
    std::filesystem::create_directory(path("ref"));
    xv::testing::write_file(path("ref/dict.xv1"), test::packed(entries_));
  }
  std::unique_ptr<Dictionary> open(const std::string& name) {
    OpenResult o = open_dictionary(path(name).string(), XV2VIEW_CONTACT_LINK);
    EXPECT_NE(o.dictionary, nullptr) << o.status.message();
    return std::move(o.dictionary);
  }
  std::vector<test::Entry> entries_;
};

TEST_F(SaveTest, EverySourceSavesWhatKeyindexAndLinepackWrite) {
  // A label in UTF-8 is stored in Windows-1250, as keyindex stores it.
  for (const std::string label : {"MOJ", "\xC5\x81\xC3\x93\x44\xC5\xB9-PL"}) {
    const std::string expected = test::keyindex_file(path("ref"), label, "dict");
    // The dict.xv2 opened as a source carries another label, so matching `expected` shows that
    // save_key_index replaced the label instead of copying it.
    test::keyindex_file(dir_, "OTHER", "dict");  // dict.xv2, labelled otherwise
    for (const std::string source : {"dict.txt", "dict.xv1", "dict.xv2"}) {
      SCOPED_TRACE(source + " " + label);
      const auto d = open(source);
      ASSERT_NE(d, nullptr);
      std::uint64_t size = 0;
      const Status saved =
          save_key_index(*d, label, XV2VIEW_CONTACT_LINK, path("out.xv2").string(), &size);
      ASSERT_TRUE(saved.ok()) << saved.message();
      EXPECT_EQ(xv::testing::read_file(path("out.xv2")), expected);
      EXPECT_EQ(size, expected.size());
      // Every source, whatever its kind, exports the very packed bytes the entries were written
      // as.
      ASSERT_TRUE(export_packed(*d, path("out.xv1").string()).ok());
      EXPECT_EQ(xv::testing::read_file(path("out.xv1")), test::packed(entries_));
    }
  }
}

TEST_F(SaveTest, AFailureKeepsThePreviousFileAndTheSourceIsNeverWritten) {
  test::keyindex_file(dir_, "PL", "dict");
  xv::testing::write_file(path("old.xv2"), "the previous file");
  const std::string source_bytes = xv::testing::read_file(path("dict.xv2"));
  const auto d = open("dict.xv2");
  ASSERT_NE(d, nullptr);
  struct Case {
    std::string label;
    std::string target;
    std::string message;
  };
  // The cases are a label too long for the header, the open source as the target, and a folder
  // that does not exist, whose message only has to contain the path.
  const std::vector<Case> cases = {
      {"A-LABEL-OF-20-BYTES!", path("old.xv2").string(),
       "the label \"A-LABEL-OF-20-BYTES!\" is 20 bytes long; at most 15 fit the header"},
      {"PL", path("dict.xv2").string(),
       "cannot write " + path("dict.xv2").string() + ": it is the open dictionary's source " +
           path("dict.xv2").string()},
      {"PL", path("no-such-folder/x.xv2").string(), path("no-such-folder/x.xv2").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const Status s = save_key_index(*d, c.label, XV2VIEW_CONTACT_LINK, c.target);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find(c.message), std::string::npos) << s.message();
  }
  // Exporting onto the source is refused too. Afterwards the earlier file and the source still
  // hold their bytes, so none of the failures above replaced them.
  EXPECT_FALSE(export_packed(*d, path("dict.xv2").string()).ok());
  EXPECT_EQ(xv::testing::read_file(path("old.xv2")), "the previous file");
  EXPECT_EQ(xv::testing::read_file(path("dict.xv2")), source_bytes);
}

}  // namespace
}  // namespace xv::xv2view
