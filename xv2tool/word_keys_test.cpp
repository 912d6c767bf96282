/*
 * Checks word_keys and describe_search against a table of words. Each case gives the status kind,
 * the stop character and the column. For ok cases it also gives the folded word searched, the
 * phone keys of its digits, and describe_search's message when the word stopped early. For the
 * other kinds the message is the status message.
 */
#include "xv2tool/word_keys.h"

#include <gtest/gtest.h>

namespace xv::xv2tool {
namespace {

TEST(WordKeys, SaysWhereFoldingEndedTheWordInCharacters) {
  struct Case {
    std::string word;
    StatusKind kind;
    std::string searched;  // for keys
    std::string keys;      // the phone keys of `searched`
    std::string stop;
    std::size_t column;
    std::string message;  // describe_search, or why the word is not searched
  } cases[] = {
      {"kot", StatusKind::ok, "kot", "568", "", 0, ""},
      {"ŁÓDŹ", StatusKind::ok, "łódź", "5639", "", 0, ""},
      {"naïve", StatusKind::ok, "na", "62", "ï", 3,
       "searched 'na', keys 6-2: the word ends at 'ï', which has no key (column 3)"},
      // Columns count characters: "żółw" is 4 characters before the '?'.
      {"żółw?", StatusKind::ok, "żółw", "9659", "?", 5,
       "searched 'żółw', keys 9-6-5-9: the word ends at '?', which has no key (column 5)"},
      // A word that folds to nothing searches nothing (not the entries without keys).
      {"3D", StatusKind::not_found, "", "", "3", 1,
       "nothing searched: the word \"3D\" begins with '3', which has no key"},
      {"Жук", StatusKind::not_found, "", "", "Ж", 1,
       "nothing searched: the word \"Жук\" begins with 'Ж', which has no key"},
      {"", StatusKind::not_found, "", "", "", 0, "nothing searched: the word is empty"},
      {"a b", StatusKind::usage, "", "", " ", 2,
       "the word \"a b\" cannot be typed: ' ' at column 2 is on no phone key"},
      {"łó-dź", StatusKind::usage, "", "", "-", 3,
       "the word \"łó-dź\" cannot be typed: '-' at column 3 is on no phone key"},
      {"żó\xC5", StatusKind::usage, "", "", "", 3, "the word is not valid UTF-8 at column 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const WordKeys keys = word_keys(c.word);
    EXPECT_EQ(keys.status.kind(), c.kind);
    EXPECT_EQ(keys.stop, c.stop);
    EXPECT_EQ(keys.stop_column, c.column);
    // A word that is not searched has no digits and no searched word, so only its message is
    // compared.
    if (c.kind != StatusKind::ok) {
      EXPECT_EQ(keys.status.message(), c.message);
      continue;
    }
    EXPECT_EQ(keys.searched, c.searched);
    std::string typed;
    // Digits hold 1..8, so adding '1' turns them into phone keys '2'..'9'. For "kot", digits 4, 5
    // and 7 give "568".
    for (const char digit : keys.digits) typed += static_cast<char>('1' + digit);
    EXPECT_EQ(typed, c.keys);
    // Column 0 means the whole word was searched, so describe_search, which names a stop, is
    // checked only when a column is set.
    if (c.column != 0) {
      EXPECT_EQ(describe_search(keys), c.message);
    }
  }
}

}  // namespace
}  // namespace xv::xv2tool
