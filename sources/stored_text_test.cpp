/*
 * Checks count_surrogates against stored values built byte by byte, with each case naming its
 * input and the pairs and lone surrogates it expects.
 */
#include "sources/stored_text.h"

#include <gtest/gtest.h>

#include <string>

namespace xv::sources {
namespace {

// Lets 0 bytes and bytes above 0x7F go into a case without escapes, and without a literal ending
// early at a 0.
std::string bytes(std::initializer_list<unsigned> list) {
  std::string s;
  for (const unsigned b : list) s.push_back(static_cast<char>(b));
  return s;
}

// In "a pair split by switches", the 00 00 after D83D switches forms twice, ending the units, so
// D83D and DE01 each count as lone.
TEST(StoredText, CountsSurrogatePairsAndLoneSurrogates) {
  const struct {
    const char* what;
    std::string stored;
    std::size_t pairs, lone;
  } cases[] = {
      {"empty", "", 0, 0},
      {"UTF-16LE 'a'", bytes({0x61, 0x00}), 0, 0},
      // U+1F600 is D83D DE00.
      {"UTF-16LE emoji", bytes({0x3D, 0xD8, 0x00, 0xDE}), 1, 0},
      {"two emoji", bytes({0x3D, 0xD8, 0x00, 0xDE, 0x3D, 0xD8, 0x01, 0xDE}), 2, 0},
      {"high then a letter", bytes({0x3D, 0xD8, 0x61, 0x00}), 0, 1},
      {"low alone", bytes({0x00, 0xDE, 0x61, 0x00}), 0, 1},
      {"high at the end", bytes({0x61, 0x00, 0x3D, 0xD8}), 0, 1},
      {"low before high", bytes({0x00, 0xDE, 0x3D, 0xD8}), 0, 2},
      // Compressed: "ab", then two-byte units for U+1F601 (D83D DE01), then
      // back. A 0 byte switches forms wherever it stands, as libmdb reads it.
      {"compressed around an emoji",
       bytes({0xFF, 0xFE, 'a', 'b', 0x00, 0x3D, 0xD8, 0x01, 0xDE, 0x00, 'c'}), 1, 0},
      {"compressed bytes that look like surrogates", bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), 0,
       0},
      {"a pair split by switches", bytes({0xFF, 0xFE, 0x00, 0x3D, 0xD8, 0x00, 0x00, 0x01, 0xDE}), 0,
       2},
      {"half a unit at the end", bytes({0x3D, 0xD8, 0x00, 0xDE, 0x61}), 1, 0},
  };
  // SCOPED_TRACE puts the case's name in any failure, since every case runs inside this one test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Surrogates s = count_surrogates(c.stored);
    EXPECT_EQ(s.pairs, c.pairs);
    EXPECT_EQ(s.lone, c.lone);
  }
}

}  // namespace
}  // namespace xv::sources
