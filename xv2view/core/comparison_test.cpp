// The viewer's comparison says what `xv2tool diff --keys` says, line for
// line, on generated dictionaries with entries added, removed, rewritten and
// moved; and the phone's questions (has this list changed, which keys lead
// to a change, what did the old file list) agree with those lines.
#include "xv2view/core/comparison.h"

#include <gtest/gtest.h>

#include "common/testing/test_support.h"
#include "format/folding.h"
#include "format/key_list_diff.h"
#include "xv2view/core/test_dictionaries.h"

namespace xv::xv2view {
namespace {

class ComparisonTest : public xv::testing::TempDirTest {};

TEST_F(ComparisonTest, SaysWhatXv2toolDiffSays) {
  const std::vector<test::Entry> old_entries = test::generated(11, 600);
  std::vector<test::Entry> new_entries = old_entries;
  new_entries.erase(new_entries.begin() + 40);
  new_entries[100].text += " (new)";
  new_entries.insert(new_entries.begin() + 7, {"Kot", "a new cat"});
  std::swap(new_entries[300], new_entries[5]);
  xv::testing::write_file(path("old.xv1"), test::packed(old_entries));
  xv::testing::write_file(path("new.xv1"), test::packed(new_entries));
  test::keyindex_file(dir_, "NEW", "new");

  OpenResult opened = open_dictionary(path("new.xv2").string(), XV2VIEW_CONTACT_LINK);
  ASSERT_TRUE(opened.dictionary) << opened.status.message();
  const ComparisonResult outcome =
      compare_with(std::move(opened.dictionary), path("old.xv1").string(), XV2VIEW_CONTACT_LINK);
  ASSERT_TRUE(outcome.comparison) << outcome.status.message();
  const Comparison& c = *outcome.comparison;

  const auto printed = xv::testing::run(
      {xv::testing::program("xv2tool"), "diff", "--keys", "old.xv1", "new.xv2"}, dir_);
  EXPECT_EQ(printed.status, 1) << printed.err;
  EXPECT_EQ(c.text(), printed.out);
  EXPECT_EQ(c.entries().added, 1u);
  EXPECT_EQ(c.entries().removed, 1u);
  EXPECT_EQ(c.entries().changed, 1u);
  EXPECT_EQ(c.changes(format::EntryChange::Kind::changed).front().new_record,
            101u);  // 100, behind the entry put in at 7
  ASSERT_FALSE(c.changed_keys().empty());

  // Every changed sequence, and the keys leading to it from each of its beginnings.
  for (const std::string& digits : c.changed_keys()) {
    EXPECT_TRUE(c.list_changed(digits));
    EXPECT_FALSE(format::same_titles(
        c.old_list(digits), format::find_exact(c.new_dictionary().view(), digits).entries));
    for (std::size_t n = 0; n < digits.size(); ++n) {
      const char key = static_cast<char>('1' + digits[n]);
      EXPECT_NE(c.keys_towards_changes(digits.substr(0, n)).find(key), std::string::npos);
    }
  }
  // A sequence that lists the same: no mark, and no key towards a change below it.
  const std::string same = *format::title_digits(new_entries[1].title);
  if (!c.list_changed(same)) {
    EXPECT_TRUE(format::same_titles(c.old_list(same),
                                    format::find_exact(c.new_dictionary().view(), same).entries));
  }
  EXPECT_EQ(c.keys_towards_changes("\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08"), "");
}

TEST_F(ComparisonTest, AFileThatIsNotAKeyIndexIsRefusedByName) {
  xv::testing::write_file(path("new.xv1"), test::packed(test::generated(3, 20)));
  test::keyindex_file(dir_, "NEW", "new");
  xv::testing::write_file(path("junk.xv2"), "not a dictionary");
  OpenResult opened = open_dictionary(path("new.xv2").string(), XV2VIEW_CONTACT_LINK);
  ASSERT_TRUE(opened.dictionary);
  const ComparisonResult outcome =
      compare_with(std::move(opened.dictionary), path("junk.xv2").string(), XV2VIEW_CONTACT_LINK);
  EXPECT_FALSE(outcome.comparison);
  EXPECT_EQ(outcome.status.message().rfind(path("junk.xv2").string() + " is not a dictionary", 0),
            0u)
      << outcome.status.message();
}

}  // namespace
}  // namespace xv::xv2view
