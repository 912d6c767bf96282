#include "linepack/utf8_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "common/cp1250.h"

namespace xv::linepack {
namespace {

// Text made of pieces that put well-formed and malformed sequences at every
// distance from the 16-, 64- and 128-byte steps of the bulk skips.
std::string generated_text(std::mt19937& random, std::size_t pieces) {
  static const std::string_view kGood[] = {
      "a",
      "kot ",
      "\r\n",
      std::string_view("\0", 1),
      "\x7F",
      "\xC4\x85",
      "\xC2\x80",
      "\xE2\x82\xAC",
      "\xE0\xA0\x80",
      "\xED\x9F\xBF",
      "\xEF\xBF\xBF",
      "\xF0\x9F\x98\x80",
      "\xF0\x90\x80\x80",
      "\xF4\x8F\xBF\xBF",
      "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-+*/"};
  static const std::string_view kBad[] = {"\xC5",
                                          "\xE2\x82",
                                          "\xF0\x9F\x98",
                                          "\xB9",  // cut, Windows-1250
                                          "\x80",
                                          "\xC0\x80",
                                          "\xC1\xBF",
                                          "\xE0\x80\x80",
                                          "\xE0\x9F\xBF",
                                          "\xF0\x80\x80\x80",
                                          "\xF0\x8F\xBF\xBF",  // overlong
                                          "\xED\xA0\x80",
                                          "\xED\xBF\xBF",  // surrogates
                                          "\xF4\x90\x80\x80",
                                          "\xF5\x80\x80\x80",
                                          "\xFF"};  // past U+10FFFF
  std::uniform_int_distribution<std::size_t> good(0, std::size(kGood) - 1);
  std::uniform_int_distribution<std::size_t> bad(0, std::size(kBad) - 1);
  std::uniform_int_distribution<int> rarely(0, 99);
  std::string text;
  for (std::size_t i = 0; i < pieces; ++i) {
    // Malformed pieces rarely, so that many texts are UTF-8 to their end.
    text += rarely(random) == 0 ? kBad[bad(random)] : kGood[good(random)];
  }
  return text;
}

// The bulk answers equal the byte-by-byte ones, from every start in the
// text (so every alignment and every length class is met).
TEST(Utf8Scan, AnswersAsTheByteLoopDoes) {
  std::mt19937 random(20261214);
  int utf8_texts = 0;
  for (int round = 0; round < 300; ++round) {
    const std::string text = generated_text(random, 1 + round % 80);
    for (std::size_t from = 0; from < text.size(); from += 1 + from / 8) {
      const std::string_view rest = std::string_view(text).substr(from);
      std::size_t ascii = 0;
      while (ascii < rest.size() && static_cast<unsigned char>(rest[ascii]) < 0x80) ++ascii;
      ASSERT_EQ(ascii_prefix(rest), ascii) << round << " from " << from;
      ASSERT_EQ(is_utf8_text(rest), is_utf8(rest)) << round << " from " << from;
      ASSERT_EQ(is_utf8_text_baseline(rest), is_utf8(rest)) << round << " from " << from;
      utf8_texts += is_utf8(rest) && ascii < rest.size();
    }
  }
  EXPECT_GT(utf8_texts, 100) << "the texts should hold UTF-8 beyond ASCII often";
  // One byte beyond ASCII (a well-formed character, or a cut one) at every
  // place of a long ASCII run.
  for (std::size_t at = 0; at < 700; ++at) {
    for (const std::string_view character : {"\xC4\x85", "\xC4"}) {
      std::string text(700, 'a');
      text.replace(at, 1, character);
      ASSERT_EQ(ascii_prefix(text), at);
      ASSERT_EQ(is_utf8_text(text), character.size() == 2) << at;
      ASSERT_EQ(is_utf8_text_baseline(text), character.size() == 2) << at;
    }
  }
  EXPECT_EQ(ascii_prefix(""), 0u);
  EXPECT_TRUE(is_utf8_text(""));
  EXPECT_TRUE(is_utf8_text_baseline(""));
}

}  // namespace
}  // namespace xv::linepack
