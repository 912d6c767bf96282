#include "common/cp1250.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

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
    EXPECT_FALSE(is_utf8(c.input)) << c.input;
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
  EXPECT_TRUE(is_utf8(utf8));
  EXPECT_TRUE(is_utf8(""));
}

// Every code point of every length class encodes to what decode_utf8 reads
// back, whole; surrogates and numbers past U+10FFFF become U+FFFD.
TEST(Cp1250, AppendUtf8RoundTripsThroughDecodeUtf8) {
  for (char32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x1000 ? 1 : 97)) {
    const bool valid = cp < 0xD800 || cp > 0xDFFF;
    std::string utf8;
    append_utf8(utf8, cp);
    char32_t back = 0;
    ASSERT_EQ(decode_utf8(utf8, 0, back), utf8.size()) << std::hex << std::uint32_t{cp};
    ASSERT_EQ(std::uint32_t{back}, std::uint32_t{valid ? cp : U'\uFFFD'})
        << std::hex << std::uint32_t{cp};
    ASSERT_EQ(utf8.size(), cp < 0x80 ? 1u : cp < 0x800 ? 2u : cp < 0x10000 || !valid ? 3u : 4u);
  }
  for (const char32_t cp : {U'\U0010FFFF', char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    std::string utf8;
    append_utf8(utf8, cp);
    EXPECT_EQ(utf8, cp == U'\U0010FFFF' ? "\xF4\x8F\xBF\xBF" : "\xEF\xBF\xBD");
  }
}

// The counts of a conversion against those it should give.
void expect_same_counts(const Utf8ToCp1250Result& got, const Utf8ToCp1250Result& want,
                        const std::string& utf8) {
  EXPECT_EQ(got.characters, want.characters) << utf8;
  EXPECT_EQ(got.substitutions, want.substitutions) << utf8;
  EXPECT_EQ(got.malformed, want.malformed) << utf8;
  if (want.malformed > 0) {
    EXPECT_EQ(got.first_malformed, want.first_malformed) << utf8;
  }
}

// Random mixes of ASCII runs of every length, Polish letters, characters
// outside the code page and broken sequences: the same bytes and counts as
// converting one character at a time.
TEST(Cp1250, RunsOfAsciiConvertLikeSingleCharacters) {
  const std::string pieces[] = {
      "a",        "abcdefgh", "0123456789abcdefghij", "ł", "Ż", "中", "😀", "\xFF", "\xC5",
      "\xE2\x82", " "};
  std::mt19937 random(1250);
  for (int round = 0; round < 2000; ++round) {
    std::string utf8;
    const int count = static_cast<int>(random() % 12);
    for (int k = 0; k < count; ++k) utf8 += pieces[random() % std::size(pieces)];
    std::string whole;
    const Utf8ToCp1250Result r = utf8_to_cp1250(utf8, whole);
    // One character at a time: each ASCII byte alone, each other sequence
    // as far as the next ASCII byte.
    std::string single;
    Utf8ToCp1250Result sum;
    for (std::size_t i = 0; i < utf8.size();) {
      std::size_t end = i + 1;
      if (static_cast<unsigned char>(utf8[i]) >= 0x80) {
        while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) >= 0x80) ++end;
      }
      const Utf8ToCp1250Result part = utf8_to_cp1250(utf8.substr(i, end - i), single);
      if (part.malformed > 0 && sum.malformed == 0) sum.first_malformed = i + part.first_malformed;
      sum.characters += part.characters;
      sum.substitutions += part.substitutions;
      sum.malformed += part.malformed;
      i = end;
    }
    ASSERT_EQ(whole, single) << utf8;
    expect_same_counts(r, sum, utf8);
  }
}

// The conversion against its definition, one character at a time through
// decode_utf8 and cp1250_from_code_point: every one- and two-byte sequence
// (overlong, cut short and stray continuation bytes among them), three- and
// four-byte ones, in random mixes after a prefix that appends to `out`.
TEST(Cp1250, MatchesDecodingOneCharacterAtATime) {
  std::vector<std::string> pieces = {"abcdefghijk", "0123", "中", "😀", "\xE2\x82", "\xF0\x9F"};
  for (int b0 = 0; b0 < 0x100; ++b0) {
    pieces.push_back(std::string(1, static_cast<char>(b0)));
    if (b0 >= 0xC0 && b0 < 0xE0) {
      for (const int b1 : {0x00, 0x41, 0x80, 0x85, 0x99, 0xBF, 0xC0, 0xC5}) {
        pieces.push_back(std::string{static_cast<char>(b0), static_cast<char>(b1)});
      }
    }
  }
  std::mt19937 random(1250);
  for (int round = 0; round < 5000; ++round) {
    std::string utf8;
    const int count = static_cast<int>(random() % 16);
    for (int k = 0; k < count; ++k) utf8 += pieces[random() % pieces.size()];
    std::string expected = "prefix";
    Utf8ToCp1250Result want;
    for (std::size_t i = 0; i < utf8.size();) {
      char32_t cp = 0;
      const std::size_t n = decode_utf8(utf8, i, cp);
      ++want.characters;
      if (n == 0) {
        if (want.malformed++ == 0) want.first_malformed = i;
        expected += '?';
        ++i;
        continue;
      }
      const int byte = cp1250_from_code_point(cp);
      want.substitutions += byte < 0;
      expected += byte < 0 ? '?' : static_cast<char>(byte);
      i += n;
    }
    std::string out = "prefix";
    const Utf8ToCp1250Result got = utf8_to_cp1250(utf8, out);
    ASSERT_EQ(out, expected) << utf8;
    expect_same_counts(got, want, utf8);
  }
}

}  // namespace
}  // namespace xv
