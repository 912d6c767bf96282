#include "common/cp1250.h"

#include <gtest/gtest.h>

namespace xv {
namespace {

std::string to_cp1250(std::string_view utf8, Utf8ToCp1250Result* result = nullptr) {
  std::string out;
  const Utf8ToCp1250Result r = utf8_to_cp1250(utf8, out);
  if (result != nullptr) *result = r;
  return out;
}

TEST(Cp1250, PolishAndGermanLettersAreSingleBytes) {
  struct Case {
    const char* utf8;
    const char* cp1250;
  } cases[] = {
      {"ąćęłńóśźż", "\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF"},
      {"ĄĆĘŁŃÓŚŹŻ", "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF"},
      {"äöüßÄÖÜ", "\xE4\xF6\xFC\xDF\xC4\xD6\xDC"},
      {"€„”–", "\x80\x84\x94\x96"},
      {"plain ASCII\r\n\t", "plain ASCII\r\n\t"},
  };
  for (const Case& c : cases) {
    Utf8ToCp1250Result r;
    EXPECT_EQ(to_cp1250(c.utf8, &r), c.cp1250) << c.utf8;
    EXPECT_EQ(r.substitutions, 0u);
    EXPECT_EQ(r.characters, std::string(c.cp1250).size());
  }
}

TEST(Cp1250, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach) {
  Utf8ToCp1250Result r;
  EXPECT_EQ(to_cp1250("ω 中 😀 ł", &r), "? ? ? \xB3");
  EXPECT_EQ(r.substitutions, 3u);
  EXPECT_EQ(r.malformed, 0u);
}

TEST(Cp1250, MalformedUtf8IsSubstitutedAndLocated) {
  struct Case {
    std::string input;
    std::size_t first;
  } cases[] = {
      {"ab\xFFz", 2},            // invalid lead byte
      {"a\xC5", 1},              // truncated sequence at the end
      {"\xC0\xAF", 0},           // overlong '/'
      {"x\xED\xA0\x80", 1},      // UTF-16 surrogate
      {"ok\xF4\x90\x80\x80", 2}  // above U+10FFFF
  };
  for (const Case& c : cases) {
    Utf8ToCp1250Result r;
    to_cp1250(c.input, &r);
    EXPECT_GT(r.malformed, 0u) << c.input;
    EXPECT_EQ(r.first_malformed, c.first) << c.input;
  }
}

TEST(Cp1250, EveryByteSurvivesARoundTripThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string utf8;
  cp1250_to_utf8(all, utf8);
  Utf8ToCp1250Result r;
  EXPECT_EQ(to_cp1250(utf8, &r), all);
  EXPECT_EQ(r.substitutions + r.malformed, 0u);
}

}  // namespace
}  // namespace xv
