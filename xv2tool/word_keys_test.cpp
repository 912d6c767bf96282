#include "xv2tool/word_keys.h"

#include <gtest/gtest.h>

namespace xv::xv2tool {
namespace {

using Outcome = WordKeys::Outcome;

TEST(WordKeys, SaysWhereFoldingEndedTheWordInCharacters) {
  struct Case {
    std::string word;
    Outcome outcome;
    std::string searched;  // for keys
    std::string keys;      // the phone keys of `searched`
    std::string stop;
    std::size_t column;
    std::string message;  // describe_search, or describe_unusable_word
  } cases[] = {
      {"kot", Outcome::keys, "kot", "568", "", 0, ""},
      {"ŁÓDŹ", Outcome::keys, "łódź", "5639", "", 0, ""},
      {"naïve", Outcome::keys, "na", "62", "ï", 3,
       "searched 'na', keys 6-2: the word ends at 'ï', which has no key (column 3)"},
      // Columns count characters: "żółw" is 4 characters before the '?'.
      {"żółw?", Outcome::keys, "żółw", "9659", "?", 5,
       "searched 'żółw', keys 9-6-5-9: the word ends at '?', which has no key (column 5)"},
      // A word that folds to nothing searches nothing (not the entries without keys).
      {"3D", Outcome::nothing, "", "", "3", 1,
       "nothing searched: the word \"3D\" begins with '3', which has no key"},
      {"Жук", Outcome::nothing, "", "", "Ж", 1,
       "nothing searched: the word \"Жук\" begins with 'Ж', which has no key"},
      {"", Outcome::nothing, "", "", "", 0, "nothing searched: the word is empty"},
      {"a b", Outcome::untypeable, "", "", " ", 2,
       "the word \"a b\" cannot be typed: ' ' at column 2 is on no phone key"},
      {"łó-dź", Outcome::untypeable, "", "", "-", 3,
       "the word \"łó-dź\" cannot be typed: '-' at column 3 is on no phone key"},
      {"żó\xC5", Outcome::malformed, "", "", "", 3, "the word is not valid UTF-8 at column 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const WordKeys keys = word_keys(c.word);
    EXPECT_EQ(keys.outcome, c.outcome);
    EXPECT_EQ(keys.stop, c.stop);
    EXPECT_EQ(keys.stop_column, c.column);
    if (c.outcome != Outcome::keys) {
      EXPECT_EQ(describe_unusable_word(c.word, keys), c.message);
      continue;
    }
    EXPECT_EQ(keys.searched, c.searched);
    std::string typed;
    for (const char digit : keys.digits) typed += static_cast<char>('1' + digit);
    EXPECT_EQ(typed, c.keys);
    if (c.column != 0) {
      EXPECT_EQ(describe_search(keys), c.message);
    }
  }
}

}  // namespace
}  // namespace xv::xv2tool
