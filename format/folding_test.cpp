#include "format/folding.h"

#include <gtest/gtest.h>

namespace xv::format {
namespace {

// The digit string as text: "141" for 1 4 1; "-" for no key digits.
std::string digits_text(std::string_view title) {
  const auto d = key_digits(folded(title));
  if (!d) return "-";
  std::string s;
  for (char c : *d) s.push_back(static_cast<char>('0' + c));
  return s;
}

TEST(Folding, TitlesFoldedAndTurnedIntoKeyDigits) {
  struct Case {
    const char* title;   // Windows-1250
    const char* folded;  // Windows-1250
    const char* digits;  // "-" = no key digits
  } cases[] = {
      {"Ala", "ala", "141"},
      {"A\xA3"
       "A",
       "a\xB3"
       "a",
       "141"},  // AŁA -> ała
      {"\xA3\xD3"
       "D\x8F",
       "\xB3\xF3"
       "d\x9F",
       "4528"},                                    // ŁÓDŹ -> łódź
      {"\xAF\xF3\xB3w", "\xBF\xF3\xB3w", "8548"},  // Żółw
      {"Caf\xE9", "cafe", "1122"},                 // Café
      {"CAF\xC9", "caf", "112"},                   // CAFÉ: É ends it
      {"\xFAjpest", "ujpest", "746267"},           // újpest
      {"\xDAjpest", "", ""},                       // Újpest: empty
      {"Stra\xDF"
       "e",
       "stra\xDF"
       "e",
       "676162"},                            // Straße
      {"M\xFCller", "m\xFCller", "574426"},  // Müller
      {"abc1x", "abc", "111"},
      {"a, b", "a", "1"},
      {"abc(x)", "abc", "111"},
      {"abc (x)", "abc ", "-"},
      {"a b", "a b", "-"},
      {"e-mail", "e-mail", "-"},
      {"np.", "np.", "-"},
      {"", "", ""},
      {"7up", "", ""},
      {"\xC1gnes", "", ""},  // Á
      {"\x8A"
       "koda",
       "", ""},         // Š
      {"?uk", "", ""},  // "Жук" in Windows-1250: the letter it lacks written as '?'
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folded(c.title), c.folded) << c.title;
    EXPECT_EQ(digits_text(c.title), c.digits) << c.title;
    // A word typed to be looked up that folds to nothing searches nothing
    // (not the entries without key digits).
    EXPECT_EQ(searches_nothing(c.title), std::string_view(c.folded).empty()) << c.title;
  }
}

TEST(Folding, FoldTableKeeps84BytesEachInOneGroupOrSeparator) {
  int kept = 0;
  for (int b = 0; b < 256; ++b) {
    const std::uint8_t f = FOLD_TABLE[b];
    if (f == 0) continue;
    ++kept;
    EXPECT_EQ(FOLD_TABLE[f], f) << "folding is idempotent for " << b;
    const bool separator = f == ' ' || f == '-' || f == '.';
    EXPECT_EQ(KEY_DIGIT[f] == 0, separator) << b;
  }
  EXPECT_EQ(kept, 84);
}

TEST(Folding, KeyGroupsFollowThePhoneKeypad) {
  EXPECT_EQ(digits_text("adgjmptw"), "12345678");
  EXPECT_EQ(digits_text("cfilosvz"), "12345678");
  // á é í ú get the digits of their base letters even unfolded.
  EXPECT_EQ(key_digits("\xE1\xE9\xED\xFA"), std::string("\x01\x02\x03\x07"));
  // Capitals are in no group.
  EXPECT_EQ(key_digits("Ala"), std::nullopt);
  EXPECT_EQ(key_digits(""), std::string());
}

TEST(Folding, KeysAndDigitsConvert) {
  EXPECT_EQ(keys_from_digits("\x04\x01\x02\x07"), "5238");
  EXPECT_EQ(digits_from_keys("5238"), std::string("\x04\x01\x02\x07"));
  EXPECT_EQ(digits_from_keys("521"), std::nullopt);
  EXPECT_EQ(digits_from_keys("5a"), std::nullopt);
}

}  // namespace
}  // namespace xv::format
