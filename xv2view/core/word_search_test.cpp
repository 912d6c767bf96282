// Finding a word: its keys and place, or why the phone cannot reach it.
#include "xv2view/core/word_search.h"

#include <gtest/gtest.h>

#include "common/testing/test_support.h"
#include "format/key_index_stats.h"
#include "xv2view/core/test_dictionaries.h"

namespace xv::xv2view {
namespace {

using Kind = WordPlace::Kind;

class WordSearchTest : public xv::testing::TempDirTest {
 protected:
  // Records 0 to 9: ala, ale, alf, alf, ALF, kot, kot, "dzień dobry", 3D, B2B.
  void SetUp() override {
    TempDirTest::SetUp();
    // The format's worked example, and a title of no key digits.
    const std::vector<test::Entry> entries = {
        {"ala", "1"}, {"ale", "2"}, {"alf", "3"}, {"alf", "4"},
        {"ALF", "5"}, {"kot", "6"}, {"kot", "7"}, {"dzie\xF1 dobry", "8"},
        {"3D", "9"},  {"B2B", "10"}};
    xv::testing::write_file(path("dict.xv1"), test::packed(entries));
    bytes_ = test::keyindex_file(dir_, "PL", "dict");
    // `view_` is optional so it can be built here, after the file has been written and read.
    view_.emplace(bytes_);
    // The unreachable list from these statistics lets the "ALF" case be told apart from a plain
    // listed_as answer.
    stats_ = format::gather_statistics(*view_, {false, 0, SIZE_MAX});
  }
  std::string bytes_;
  std::optional<format::KeyIndexView> view_;
  format::KeyIndexStatistics stats_;
};

TEST_F(WordSearchTest, EachKindOfAnswer) {
  struct Case {
    const char* word;
    bool with_statistics;
    Kind kind;
    const char* keys;
    std::size_t position;
    std::uint32_t record;
    const char* answer;
  };
  // On 253 the list is ale, alf, so "alf" is at position 1, record 2. With statistics, "ALF" finds
  // dropped record 4 and kept record 2. The space in "dzień dobry" is index 5, printed as
  // character 6, and record 7 is found among the unreachable entries. "3D" is found under no keys
  // as record 8. "B2B" folds to "b", so it is typed on key 2, where record 9 is the only entry.
  const Case cases[] = {
      {"alf", true, Kind::listed, "253", 1, 2,
       "\"alf\": entry 2 of 2 on keys 253: press \"next\" 1 time"},
      {"ala", true, Kind::listed, "252", 0, 0,
       "\"ala\": entry 1 of 1 on keys 252: the first, no press of \"next\""},
      {"kot", true, Kind::listed, "568", 0, 5,
       "\"kot\": entry 1 of 2 on keys 568: the first, no press of \"next\""},
      {"ALF", true, Kind::dropped_duplicate, "253", 1, 4,
       "\"ALF\" (record 4) is a dropped duplicate: the phone lists record 2 \"alf\" in its place, "
       "entry 2 of 2 on keys 253: press \"next\" 1 time"},
      {"ALF", false, Kind::listed_as, "253", 1, 2,
       "no entry \"ALF\"; \"alf\" folds alike: entry 2 of 2 on keys 253: press \"next\" 1 time"},
      {"Kot", true, Kind::listed_as, "568", 0, 5,
       "no entry \"Kot\"; \"kot\" folds alike: entry 1 of 2 on keys 568: the first, no press of "
       "\"next\""},
      {"dzień dobry", true, Kind::no_key_digits, "", 0, 7,
       "\"dzień dobry\" cannot be typed on the phone: \" \" (character 6) is on no key; it is "
       "record 7"},
      {"a-b", true, Kind::no_key_digits, "", 0, 0,
       "\"a-b\" cannot be typed on the phone: \"-\" (character 2) is on no key"},
      {"żółw", true, Kind::not_found, "9659", 0, 0,
       "no entry \"żółw\" on keys 9659 (0 entries there)"},
      {"aleж", true, Kind::not_cp1250, "", 0, 0,
       "\"aleж\" cannot be written in Windows-1250: character 4 is not in the code page"},
      {"", true, Kind::empty, "", 0, 0, ""},
      // A word whose first character has no key searches nothing.
      {"3D", true, Kind::no_keys, "", 0, 8,
       "\"3D\" has no keys: its first character \"3\" is on no key, so it searches nothing; it "
       "is record 8, which the phone cannot reach"},
      {"Évora", true, Kind::no_keys, "", 0, 0,
       "\"Évora\" has no keys: its first character \"É\" is on no key, so it searches nothing"},
      // Folding ends a word early: the answer says what is typed.
      {"B2B", true, Kind::listed, "2", 0, 9,
       "\"B2B\": entry 1 of 1 on keys 2: the first, no press of \"next\"; typed as 2 only: the "
       "phone's folding ends the word at \"2\" (character 2)"},
      {"kot1", true, Kind::listed_as, "568", 0, 5,
       "no entry \"kot1\"; \"kot\" folds alike: entry 1 of 2 on keys 568: the first, no press of "
       "\"next\"; typed as 568 only: the phone's folding ends the word at \"1\" (character 4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // An empty span stands for statistics that are not known yet.
    std::span<const format::UnreachableEntry> unreachable;
    if (c.with_statistics) unreachable = stats_.unreachable;
    const WordPlace place = find_word(*view_, c.word, unreachable);
    EXPECT_EQ(place.kind, c.kind);
    EXPECT_EQ(place.keys, c.keys);
    EXPECT_EQ(place.position, c.position);
    // `record` is compared only when found, so the 0 in the other cases is never checked.
    if (place.in_dictionary) {
      EXPECT_EQ(place.record, c.record);
    }
    EXPECT_EQ(describe(*view_, c.word, place), c.answer);
  }
}

}  // namespace
}  // namespace xv::xv2view
