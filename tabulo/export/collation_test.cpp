/*
 * Tests the locale mapping and TitleOrder. It checks General against Polish order on Polish
 * letters, and comparison that ignores case but not accents, with stable ties. It also checks
 * Nulls before the empty string, and a generated Polish word list against a plain lexicographic
 * sort of letter indices.
 */
#include "collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace xv::tabulo {
namespace {

using Values = std::vector<std::optional<std::string>>;

// The values in the order TitleOrder gives them ("<Null>" for a Null).
std::vector<std::string> sorted(const std::string& locale, const Values& values) {
  TitleOrder order(locale);
  for (const auto& v : values) {
    // Each optional string becomes either a view of its text or nullopt, the form add() takes.
    order.add(v ? std::optional<std::string_view>(*v) : std::nullopt);
  }
  std::vector<std::string> out;
  // order() yields row numbers, which are mapped back to the values so that failures read as
  // words.
  for (const std::uint32_t row : order.order()) out.push_back(values[row].value_or("<Null>"));
  return out;
}

TEST(CollationLocale, MapsAccessSortOrders) {
  EXPECT_EQ(collation_locale(1033), "");  // General
  EXPECT_EQ(collation_locale(1045), "pl");
  // An id that neither constant covers goes through ICU's LCID lookup.
  EXPECT_EQ(collation_locale(1029), "cs_CZ");
  // 0 also yields "", whether because the lookup fails or because it names the root collation.
  EXPECT_EQ(collation_locale(0), "");
}

TEST(TitleOrder, GeneralAndPolishDifferOnPolishLetters) {
  const Values titles = {"żaba", "Apfel", "zamek", "ąb", "Zebra", "ac", "łza", "lody", "mama", "Łódź"};
  // In the root order, ą sorts beside a and ż beside z, with the accent only breaking ties. Polish
  // puts them after every a and z word, as the second list shows.
  EXPECT_EQ(sorted("", titles), (std::vector<std::string>{"ąb", "ac", "Apfel", "lody", "Łódź", "łza",
                                                          "mama", "żaba", "zamek", "Zebra"}));
  EXPECT_EQ(sorted("pl", titles), (std::vector<std::string>{"ac", "Apfel", "ąb", "lody", "Łódź", "łza",
                                                            "mama", "zamek", "Zebra", "żaba"}));
}

TEST(TitleOrder, IgnoresCaseKeepsAccentsAndIsStable) {
  // Rows equal but for case keep their reading order; an accent decides.
  const Values equal = {"zebra", "Zebra", "ZEBRA", "zebra"};
  TitleOrder order("");
  for (const auto& v : equal) order.add(*v);
  // All four values are equal at secondary strength, so the stable sort leaves them in reading
  // order.
  EXPECT_EQ(order.order(), (std::vector<std::uint32_t>{0, 1, 2, 3}));

  // Resume and resume tie and keep their reading order, while the accents put résumé after both.
  EXPECT_EQ(sorted("", {"résumé", "Resume", "resume"}),
            (std::vector<std::string>{"Resume", "resume", "résumé"}));
}

TEST(TitleOrder, NullsFirstThenEmpty) {
  // Nulls come first, then the empty string, whose key sorts below any letter's.
  EXPECT_EQ(sorted("", {"b", std::nullopt, "", "a", std::nullopt}),
            (std::vector<std::string>{"<Null>", "<Null>", "", "a", "b"}));
}

TEST(TitleOrder, GeneratedPolishWordsFollowTheAlphabet) {
  // Words over letters whose Polish order is known: a < ą < e < ę < l < ł < z < ż,
  // a word before its extensions. Compare with a plain lexicographic sort.
  const std::vector<std::string> letters = {"a", "ą", "e", "ę", "l", "ł", "z", "ż"};
  std::vector<std::vector<std::size_t>> words;
  Values titles;
  for (std::size_t i = 0; i < 3000; ++i) {
    std::vector<std::size_t> word;
    // Each word takes 1 to 5 letters, with indices derived arithmetically from i, so the list is
    // varied yet the same on every run.
    for (std::size_t k = i * 2654435761u % 99991, n = 0; n < 1 + i % 5; k /= 7, ++n) {
      word.push_back((k + n * i) % letters.size());
    }
    std::string text;
    for (const std::size_t l : word) text += letters[l];
    words.push_back(word);
    titles.emplace_back(text);
  }
  std::vector<std::size_t> expected_rows(words.size());
  for (std::size_t i = 0; i < expected_rows.size(); ++i) expected_rows[i] = i;
  // Vector comparison is lexicographic with a prefix ranking lower, so comparing index vectors
  // gives the alphabet order with each word before its extensions.
  std::stable_sort(expected_rows.begin(), expected_rows.end(),
                   [&](std::size_t a, std::size_t b) { return words[a] < words[b]; });
  std::vector<std::string> expected;
  for (const std::size_t row : expected_rows) expected.push_back(*titles[row]);
  // Both sides sort stably, so repeated words sit at the same positions in each list.
  EXPECT_EQ(sorted("pl", titles), expected);
}

}  // namespace
}  // namespace xv::tabulo
