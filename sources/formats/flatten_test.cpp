/*
 * Checks flatten_definition against a table of named cases, then against pseudo-random inputs for
 * properties that must hold for any text.
 */
#include "sources/formats/flatten.h"

#include <gtest/gtest.h>

namespace xv::sources {
namespace {

struct FlattenCase {
  const char* name;
  const char* text;
  const char* headword;
  const char* flat;
};

// Each case gives the text, the headword and the expected line; the case name is printed when a
// result differs.
TEST(FlattenDefinition, Table) {
  const FlattenCase cases[] = {
      {"one line", "cat", "kot", "cat"},
      {"lines joined", "cat\ntomcat", "kot", "cat | tomcat"},
      {"trimmed, runs made one space", " \t big \t  cat \n\v tom\fcat  ", "kot",
       "big cat | tom cat"},
      {"empty and blank lines dropped", "\n\ncat\n \t \n\ntomcat\n\n", "kot", "cat | tomcat"},
      {"CR LF and lone CR end lines", "cat\r\ntomcat\rkitten\r\n", "kot", "cat | tomcat | kitten"},
      {"first line repeating the headword dropped", "kot\n  cat", "kot", "cat"},
      {"after trimming and collapsing both", "  big   cat \ncat", " big cat", "cat"},
      {"only the first line", "cat\nkot\nkot", "kot", "cat | kot | kot"},
      {"the first non-empty line", "\n  \nkot\ncat", "kot", "cat"},
      {"a first line with more is kept", "kot /kɔt/\ncat", "kot", "kot /kɔt/ | cat"},
      {"case counts", "Kot\ncat", "kot", "Kot | cat"},
      {"only the headword gives nothing", "kot\n\n", "kot", ""},
      {"empty", "", "kot", ""},
      {"UTF-8 untouched", "żółw\u00a0morski\n gęś ", "x", "żółw\u00a0morski | gęś"},
      {"a bar in the text stays", "a | b\nc", "x", "a | b | c"},
  };
  for (const FlattenCase& c : cases) {
    EXPECT_EQ(flatten_definition(c.text, c.headword), c.flat) << c.name;
  }
}

// Flattening is idempotent, and its result is one line without runs of
// spaces or spaces at either end, whatever the input.
TEST(FlattenDefinition, ResultIsOneCleanLine) {
  // The alphabet mixes letters, blanks, every line-end character and the bar, so generated inputs
  // include empty lines, CR LF pairs and text that already holds " | ".
  const std::string alphabet = "ab \t\r\n|";
  std::uint32_t seed = 12345;
  for (int n = 0; n < 2000; ++n) {
    std::string text;
    // The length comes from the seed left by the previous input, giving lengths from 0 to 23.
    const int length = static_cast<int>(seed % 24);
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      text.push_back(alphabet[(seed >> 16) % alphabet.size()]);
    }
    // Advances the seed once more so the next length does not reuse the state that picked the last
    // character.
    seed = seed * 1103515245u + 12345u;
    const std::string flat = flatten_definition(text, "a");
    EXPECT_EQ(flat.find_first_of("\t\r\n"), std::string::npos) << text;
    EXPECT_EQ(flat.find("  "), std::string::npos) << text;
    if (!flat.empty()) {
      EXPECT_NE(flat.front(), ' ') << text;
      EXPECT_NE(flat.back(), ' ') << text;
    }
    // The headword "\x01" matches no line built from the alphabet, so the second pass drops
    // nothing and must return the single line unchanged.
    EXPECT_EQ(flatten_definition(flat, "\x01"), flat) << text;
  }
}

}  // namespace
}  // namespace xv::sources
