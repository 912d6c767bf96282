/*
 * Tests diff_entries on indexes built in memory. It checks a table of small edits with their
 * expected changes, and a slow std::map reference that every result must match, also over random
 * edits. It also checks byte-equal, relabelled, damaged and truncated files. A last test maps a
 * real file and gives its pages back mid-use. describe() turns a change list into a short string,
 * so one comparison covers a whole result.
 */
#include "format/dictionary_diff.h"

#include <cstdio>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "format/test_index_builder.h"

namespace xv::format {
namespace {

using namespace test;
using Kind = EntryChange::Kind;

// The rules of dictionary_diff.h written the slow, plain way: the n-th copy
// of an entry in the new list takes the n-th copy in the old one; leftovers
// with a title that is left over once on each side are changed.
std::vector<EntryChange> reference_diff(const std::vector<TestRecord>& old_records,
                                        const std::vector<TestRecord>& new_records) {
  using Key = std::pair<std::string, std::string>;
  std::map<Key, std::vector<std::uint32_t>> old_copies;
  for (std::uint32_t i = 0; i < old_records.size(); ++i) {
    old_copies[{old_records[i].title, old_records[i].text}].push_back(i);
  }
  // Counts the old copies of each entry the new side has used. The n-th new copy takes copies[n],
  // so the old copies left unmatched are the later ones.
  std::map<Key, std::size_t> taken;
  std::vector<bool> old_matched(old_records.size());
  std::vector<std::uint32_t> new_left;
  for (std::uint32_t j = 0; j < new_records.size(); ++j) {
    const Key key{new_records[j].title, new_records[j].text};
    std::size_t& n = taken[key];
    // operator[] gives an empty list for an entry absent from the old file, so that new record is
    // left over.
    const auto& copies = old_copies[key];
    if (n < copies.size()) {
      old_matched[copies[n++]] = true;
    } else {
      new_left.push_back(j);
    }
  }
  std::map<std::string, std::pair<int, int>> counts;  // title -> leftovers old, new
  std::map<std::string, std::uint32_t> old_by_title;
  for (std::uint32_t i = 0; i < old_records.size(); ++i) {
    if (old_matched[i]) continue;
    ++counts[old_records[i].title].first;
    // Later leftovers overwrite this, but it is read only when the title is left over once on the
    // old side, and then it holds that one record.
    old_by_title[old_records[i].title] = i;
  }
  for (const std::uint32_t j : new_left) ++counts[new_records[j].title].second;
  const auto paired = [&](const std::string& title) {
    return counts[title] == std::pair<int, int>{1, 1};
  };
  std::vector<EntryChange> changes;
  for (const std::uint32_t j : new_left) {
    const std::string& title = new_records[j].title;
    changes.push_back(paired(title) ? EntryChange{Kind::changed, old_by_title[title], j}
                                    : EntryChange{Kind::added, 0, j});
  }
  for (std::uint32_t i = 0; i < old_records.size(); ++i) {
    if (!old_matched[i] && !paired(old_records[i].title)) {
      changes.push_back({Kind::removed, i, 0});
    }
  }
  return changes;
}

std::string describe(const std::vector<EntryChange>& changes) {
  std::string out;
  for (const EntryChange& c : changes) {
    // Indexes the enum's order: added '+', removed '-', changed '~'. A changed pair of old 3 and
    // new 3 reads "~3/3 ".
    out += "+-~"[static_cast<int>(c.kind)];
    out += std::to_string(c.old_record) + "/" + std::to_string(c.new_record) + " ";
  }
  return out;
}

EntryDiff diff(const std::vector<TestRecord>& old_records,
               const std::vector<TestRecord>& new_records, std::string* old_bytes = nullptr) {
  // The built bytes stay in these statics until the next call; old_bytes, when given, receives a
  // copy of the old file.
  static std::string a;
  static std::string b;
  a = build_index(old_records, {});
  b = build_index(new_records, {});
  if (old_bytes != nullptr) *old_bytes = a;
  return diff_entries(KeyIndexView(a), KeyIndexView(b));
}

TEST(DictionaryDiff, WorkedCases) {
  // "kot 2" stands twice, at records 1 and 2. If a third copy is inserted at new record 3, the
  // first two new copies take old 1 and 2 and the third finds none: "+0/3". If one copy is
  // dropped, the new kot takes old 1 and old 2 is removed: "-2/0".
  const std::vector<TestRecord> base = {
      {"ala", "1"}, {"kot", "2"}, {"kot", "2"}, {"pies", "3"}, {"dom", "4"}};
  struct Case {
    const char* name;
    std::vector<TestRecord> new_records;
    std::string expected;  // describe(): kind, old/new record numbers
  } cases[] = {
      {"equal", base, ""},
      {"one added at the front",
       {{"zoo", "9"}, base[0], base[1], base[2], base[3], base[4]},
       "+0/0 "},
      {"one removed", {base[0], base[1], base[2], base[4]}, "-3/0 "},
      {"text rewritten", {base[0], base[1], base[2], {"pies", "dog"}, base[4]}, "~3/3 "},
      {"a repeated entry once more",
       {base[0], base[1], base[2], base[2], base[3], base[4]},
       "+0/3 "},
      {"a repeated entry once less: the later copy goes",
       {base[0], base[1], base[3], base[4]},
       "-2/0 "},
      // Two leftovers with one title on the new side: no pairing.
      {"title twice among the leftovers",
       {base[0], base[1], base[2], {"pies", "a"}, {"pies", "b"}, base[4]},
       "+0/3 +0/4 -3/0 "},
      {"reordered", {base[4], base[3], base[2], base[1], base[0]}, ""},
      {"all new", {{"x", "1"}, {"y", "2"}}, "+0/0 +0/1 -0/0 -1/0 -2/0 -3/0 -4/0 "},
      {"empty", {}, "-0/0 -1/0 -2/0 -3/0 -4/0 "},
  };
  for (const Case& c : cases) {
    const EntryDiff result = diff(base, c.new_records);
    ASSERT_FALSE(result.problem) << c.name;
    EXPECT_EQ(describe(result.changes), c.expected) << c.name;
    EXPECT_EQ(describe(result.changes), describe(reference_diff(base, c.new_records))) << c.name;
  }
}

// Random edits of random lists (few titles, so that copies, chains of
// pending entries and title clashes are common) against the plain rules.
TEST(DictionaryDiff, MatchesThePlainRulesOnRandomEdits) {
  // A fixed seed makes every round repeatable, and a failure names its round.
  std::mt19937 random(20240601);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // Six one-letter titles and four texts allow at most 24 distinct entries, so duplicates and
  // shared titles are frequent.
  const auto entry = [&]() {
    return TestRecord{std::string(1, static_cast<char>('a' + pick(6))), std::to_string(pick(4))};
  };
  for (int round = 0; round < 400; ++round) {
    std::vector<TestRecord> old_records(static_cast<std::size_t>(pick(40)));
    for (TestRecord& r : old_records) r = entry();
    std::vector<TestRecord> new_records = old_records;
    for (int edits = pick(6); edits > 0; --edits) {
      // at runs from 0 to the size inclusive: an insert may go at the end, while erase and text
      // edits skip that position.
      const int at = pick(static_cast<int>(new_records.size()) + 1);
      switch (pick(4)) {
        case 0:
          new_records.insert(new_records.begin() + at, entry());
          break;
        case 1:
          if (at < static_cast<int>(new_records.size()))
            new_records.erase(new_records.begin() + at);
          break;
        case 2:
          // Keeps the title and changes the text. This pairs as changed when the title is left
          // over once on each side.
          if (at < static_cast<int>(new_records.size())) new_records[at].text += "x";
          break;
        default:  // a block moved to the end
          // Rotates the first at records to the end; this step alone keeps the multiset and
          // changes only the order.
          new_records.insert(new_records.end(), new_records.begin(), new_records.begin() + at);
          new_records.erase(new_records.begin(), new_records.begin() + at);
      }
    }
    const EntryDiff result = diff(old_records, new_records);
    ASSERT_FALSE(result.problem);
    ASSERT_EQ(describe(result.changes), describe(reference_diff(old_records, new_records)))
        << "round " << round;
    std::size_t counts[3] = {};
    for (const EntryChange& c : result.changes) ++counts[static_cast<int>(c.kind)];
    EXPECT_EQ(result.added, counts[0]);
    EXPECT_EQ(result.removed, counts[1]);
    EXPECT_EQ(result.changed, counts[2]);
  }
}

TEST(DictionaryDiff, SameBytesAndDamage) {
  const std::vector<TestRecord> records = {{"ala", "1"}, {"kot", "2"}};
  const std::string a = build_index(records, {});
  // A separate copy has other data pointers, so same_bytes compares the bytes instead of taking
  // the same-pointer shortcut.
  const std::string b = a;  // another copy: compared byte by byte
  EntryDiff same = diff_entries(KeyIndexView(a), KeyIndexView(b));
  EXPECT_TRUE(same.same_bytes);
  EXPECT_TRUE(same.same_entries());

  // Another label: other bytes, the same entries.
  const std::string relabelled = build_index(records, {}, "EN");
  same = diff_entries(KeyIndexView(a), KeyIndexView(relabelled));
  EXPECT_FALSE(same.same_bytes);
  EXPECT_TRUE(same.same_entries());

  // The second offset table entry points past the end of the file.
  std::string damaged = a;
  const std::size_t entry = 76 + 4;
  damaged[entry + 2] = '\x7F';
  const EntryDiff broken = diff_entries(KeyIndexView(a), KeyIndexView(damaged));
  ASSERT_TRUE(broken.problem);
  EXPECT_EQ(broken.problem->side, DiffSide::new_file);
  // The problem is reported at the offset of the broken table entry itself, and the partial change
  // list is cleared.
  EXPECT_EQ(broken.problem->problem.offset, entry);
  EXPECT_TRUE(broken.changes.empty());

  // A file cut inside its offset table.
  const EntryDiff cut = diff_entries(KeyIndexView(a.substr(0, 78)), KeyIndexView(a));
  ASSERT_TRUE(cut.problem);
  EXPECT_EQ(cut.problem->side, DiffSide::old_file);
  EXPECT_NE(cut.problem->problem.message.find("offset table ends"), std::string::npos);
}

// A mapped file gives its pages back and reads the same afterwards; views
// taken before stay valid.
TEST(DictionaryDiff, ReleasedPagesReadTheSame) {
  std::vector<TestRecord> records;
  for (int i = 0; i < 3000; ++i) records.push_back({std::to_string(i), std::string(50, 'x')});
  const std::string path = ::testing::TempDir() + "released.xv2";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string bytes = build_index(records, {});
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  auto opened = KeyIndexView::open(path);
  ASSERT_TRUE(opened);
  const KeyIndexView& view = *opened.view;
  // A view into the mapped bytes, taken before the release, must still read its title after the
  // pages are given back.
  const std::string_view title = view.record(2999)->title;
  view.release(0, view.file_size());
  EXPECT_EQ(title, "2999");
  EXPECT_EQ(view.record(1234)->title, "1234");
  // One text changed in the second file makes a single changed pair, old 1234 against new 1234.
  records[1234].text = "changed";
  const std::string other = build_index(records, {});
  const EntryDiff result = diff_entries(view, KeyIndexView(other));
  EXPECT_EQ(describe(result.changes), "~1234/1234 ");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace xv::format
