#include "sources/collation.h"

#include "common/cp1250.h"
#include "sources/row_table.h"
#include "sources/table_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace xv::sources {
namespace {

using Values = std::vector<std::optional<std::string>>;

// The rows' numbers in the order a RowTable sorts them by the values.
std::vector<std::uint32_t> order(const std::string& locale, const Values& values) {
  TitleCollator collator;
  EXPECT_TRUE(collator.open(locale).ok());
  RowTable rows(collator);
  for (std::uint32_t i = 0; i < values.size(); ++i) {
    // The row's number as its title: what the sort does with the rows.
    const std::string number = std::to_string(i);
    if (values[i]) {
      rows.add(*values[i], number, "");
    } else {
      rows.add_null(std::nullopt, NullField::text);
    }
  }
  rows.sort();
  std::vector<std::uint32_t> out;
  std::uint32_t next_null = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const StoredRow row = rows[i];
    if (row.null != NullField::none) {
      while (values[next_null]) ++next_null;
      out.push_back(next_null++);  // Nulls keep their order (checked below)
    } else {
      out.push_back(static_cast<std::uint32_t>(std::stoul(std::string(row.title))));
    }
  }
  return out;
}

// The values in the order a RowTable gives them ("<Null>" for a Null).
std::vector<std::string> sorted(const std::string& locale, const Values& values) {
  std::vector<std::string> out;
  for (const std::uint32_t row : order(locale, values))
    out.push_back(values[row].value_or("<Null>"));
  return out;
}

TEST(CollationLocale, MapsAccessSortOrders) {
  EXPECT_EQ(collation_locale(1033), "");  // General
  EXPECT_EQ(collation_locale(1045), "pl");
  EXPECT_EQ(collation_locale(1029), "cs_CZ");
  EXPECT_EQ(collation_locale(0), "");
}

TEST(TitleOrder, GeneralAndPolishDifferOnPolishLetters) {
  const Values titles = {"żaba", "Apfel", "zamek", "ąb",   "Zebra",
                         "ac",   "łza",   "lody",  "mama", "Łódź"};
  EXPECT_EQ(sorted("", titles),
            (std::vector<std::string>{"ąb", "ac", "Apfel", "lody", "Łódź", "łza", "mama", "żaba",
                                      "zamek", "Zebra"}));
  EXPECT_EQ(sorted("pl", titles),
            (std::vector<std::string>{"ac", "Apfel", "ąb", "lody", "Łódź", "łza", "mama", "zamek",
                                      "Zebra", "żaba"}));
}

TEST(TitleOrder, IgnoresCaseKeepsAccentsAndIsStable) {
  // Rows equal but for case keep their reading order; an accent decides.
  const Values equal = {"zebra", "Zebra", "ZEBRA", "zebra"};
  EXPECT_EQ(order("", equal), (std::vector<std::uint32_t>{0, 1, 2, 3}));

  EXPECT_EQ(sorted("", {"résumé", "Resume", "resume"}),
            (std::vector<std::string>{"Resume", "resume", "résumé"}));
}

// Rows of every size, a few longer than a block of the table: each comes
// back whole, in order.
TEST(RowTable, KeepsRowsOfAnySizeWhole) {
  TitleCollator collator;
  ASSERT_TRUE(collator.open("").ok());
  RowTable rows(collator);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < 40; ++i) {
    const std::size_t size = i % 10 == 9 ? (std::size_t{5} << 20) + i : (i * 7919) % 300000;
    texts.emplace_back(size, static_cast<char>('a' + i % 26));
  }
  for (std::size_t i = texts.size(); i-- > 0;) {
    char title[24];
    std::snprintf(title, sizeof title, "t%03zu", i);
    rows.add(std::string_view(title), title, texts[i]);
  }
  rows.sort();
  ASSERT_EQ(rows.size(), texts.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    char title[24];
    std::snprintf(title, sizeof title, "t%03zu", i);
    EXPECT_EQ(rows[i].title, title);
    EXPECT_TRUE(rows[i].text == texts[i]) << i;
  }
}

TEST(TitleOrder, NullsFirstThenEmpty) {
  EXPECT_EQ(sorted("", {"b", std::nullopt, "", "a", std::nullopt}),
            (std::vector<std::string>{"<Null>", "<Null>", "", "a", "b"}));
}

// The word sort's marks (hyphen, apostrophe, soft hyphen) over both sort
// orders: `first` sorts before `second`, or they are equal and keep their
// reading order. `polish` gives Polish's relation where it differs.
enum class Rel { before, equal, after };
struct PairCase {
  const char* first;
  const char* second;
  Rel general;
  std::optional<Rel> polish = std::nullopt;
};

TEST(TitleOrder, HyphensApostrophesAndSoftHyphensComeLast) {
  const std::vector<PairCase> cases = {
      // Trailing spaces are no part of the key; other spaces sort before letters.
      {"abc ", "abc", Rel::equal},
      {"abc  ", "abc-", Rel::before},
      {"re cover", "recover", Rel::before},
      {"can t", "canal", Rel::before},
      // The marks are left out of the first comparison ...
      {"accidental", "accident-prone", Rel::before},
      {"accident-prone", "acclaim", Rel::before},
      {"absently", "absent-minded", Rel::before},
      {"adamant", "Adam's apple", Rel::before},
      {"Adam's apple", "adapt", Rel::before},
      {"ab", "a-z", Rel::before},
      {"-ism", "it", Rel::before},
      {"ćma żuk", "ćma-żuk", Rel::before},
      {"ćma-żuk", "c-moll", Rel::before, Rel::after},  // Polish: ć is a letter after c
      {"cmentarz", "c-moll", Rel::before},
      // ... which letters, accents and spaces decide before the marks ...
      {"e-a", "éa", Rel::before},
      {"a-b", "a c", Rel::after},
      // ... and among titles equal without them, no marks first, then each
      // mark by its position, then apostrophe before hyphen before soft hyphen.
      {"recover", "re'cover", Rel::before},
      {"ism", "-ism", Rel::before},
      {"a", "a-", Rel::before},
      {"coop", "CO-OP", Rel::before},
      {"re'cover", "re-cover", Rel::before},
      {"re-cover", "re\u00ADcover", Rel::before},
      {"re\u00ADcover", "rec-over", Rel::before},
      {"rec'over", "re-cover", Rel::after},
      {"a-bc", "a-b-c", Rel::before},
      {"a-b'c", "a-b-c", Rel::before},
      {"a--b", "a-b-", Rel::before},
      {"", "-", Rel::before},
      {"'", "-", Rel::before},
      {"-", "a", Rel::before},
      // Still equal (case only): reading order.
      {"CO-OP", "co-op", Rel::equal},
      {"re-cover", "Re-cover", Rel::equal},
      {"Can't ", "can't", Rel::equal},
  };
  for (const std::string locale : {"", "pl"}) {
    for (const PairCase& c : cases) {
      SCOPED_TRACE(locale + ": '" + c.first + "' / '" + c.second + "'");
      const Rel rel = locale == "pl" && c.polish ? *c.polish : c.general;
      const std::string a = c.first;
      const std::string b = c.second;
      const std::vector<std::string> a_first = sorted(locale, {a, b});
      const std::vector<std::string> b_first = sorted(locale, {b, a});
      switch (rel) {
        case Rel::before:
          EXPECT_EQ(a_first, (std::vector<std::string>{a, b}));
          EXPECT_EQ(b_first, (std::vector<std::string>{a, b}));
          break;
        case Rel::after:
          EXPECT_EQ(a_first, (std::vector<std::string>{b, a}));
          EXPECT_EQ(b_first, (std::vector<std::string>{b, a}));
          break;
        case Rel::equal:
          EXPECT_EQ(a_first, (std::vector<std::string>{a, b}));
          EXPECT_EQ(b_first, (std::vector<std::string>{b, a}));
          break;
      }
    }
  }
}

TEST(TitleOrder, GeneratedPolishWordsFollowTheAlphabet) {
  // Words over letters whose Polish order is known: a < ą < e < ę < l < ł < z < ż,
  // a word before its extensions. Compare with a plain lexicographic sort.
  const std::vector<std::string> letters = {"a", "ą", "e", "ę", "l", "ł", "z", "ż"};
  std::vector<std::vector<std::size_t>> words;
  Values titles;
  for (std::size_t i = 0; i < 3000; ++i) {
    std::vector<std::size_t> word;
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
  std::stable_sort(expected_rows.begin(), expected_rows.end(),
                   [&](std::size_t a, std::size_t b) { return words[a] < words[b]; });
  std::vector<std::string> expected;
  for (const std::size_t row : expected_rows) expected.push_back(*titles[row]);
  EXPECT_EQ(sorted("pl", titles), expected);
}

// Titles whose sort keys share long beginnings, many of them equal: the
// table's order is that of a stable sort of the rows by their whole keys
// (more rows than the table sorts in one run, so its runs are merged).
TEST(TitleOrder, LongSharedBeginningsSortByTheWholeKey) {
  TitleCollator collator;
  ASSERT_TRUE(collator.open("").ok());
  std::mt19937 random(8);
  const std::string tails[] = {"", "a", "A", "b", "ab", "aB", "ba", "-a", "a-", "ż"};
  Values titles;
  for (int i = 0; i < 40000; ++i) {
    if (i % 97 == 0) {
      titles.push_back(std::nullopt);
      continue;
    }
    titles.push_back(std::string(random() % 2 ? "abcdefghijklmnop" : "abcdefgh") +
                     tails[random() % std::size(tails)] + tails[random() % std::size(tails)]);
  }
  std::vector<std::string> keys;
  for (const auto& t : titles) {
    std::string key;
    if (t) collator.append_key(*t, key);
    keys.push_back(key);
  }
  std::vector<std::uint32_t> expected(titles.size());
  for (std::uint32_t i = 0; i < expected.size(); ++i) expected[i] = i;
  std::stable_sort(expected.begin(), expected.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
  EXPECT_EQ(order("", titles), expected);
}

// UCS-2 as an Access 2000 file stores a text without compression.
std::string stored_ucs2(const std::string& utf8) {
  std::string stored;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    const std::size_t n = decode_utf8(utf8, i, c);
    stored += static_cast<char>(c & 0xFF);
    stored += static_cast<char>(c >> 8);
    i += n;
  }
  return stored;
}

// The same rows through a RowSink that stores them itself and one that
// stores them on its own thread, and with each text handed over in its
// stored form (add_stored_text) both ways: the same table, row for row, and
// the same count of characters written as '?' (Nulls, empty cells and
// characters outside Windows-1250 among them; several batches of rows).
TEST(RowSinkTest, InTheBackgroundAndFromStoredTextGivesTheSameTable) {
  const std::optional<std::string> cells[] = {std::nullopt, "",     "a",    "żaba",         "Zebra",
                                              "ω-x",        "Łódź", "一二", "text of a row"};
  std::vector<std::array<std::optional<std::string>, 3>> input;
  for (std::size_t i = 0; i < 3000; ++i) {
    input.push_back({cells[(i * 7) % std::size(cells)], cells[(i * 5 + 1) % std::size(cells)],
                     cells[(i * 3 + 2) % std::size(cells)]});
  }
  std::vector<std::string> stored(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i][2]) stored[i] = stored_ucs2(*input[i][2]);
  }
  TitleCollator collator;
  ASSERT_TRUE(collator.open("pl").ok());
  std::vector<std::string> tables[4];
  std::size_t substitutions[4] = {};
  for (int way = 0; way < 4; ++way) {
    const bool background = way % 2 == 1;
    const bool from_stored = way >= 2;
    RowTable rows(collator);
    ExportResult counts;
    RowSink sink(rows, counts);
    if (background) sink.in_background();
    for (std::size_t i = 0; i < input.size(); ++i) {
      const auto& row = input[i];
      const auto cell = [](const std::optional<std::string>& c) -> Cell {
        return c ? Cell(*c) : Cell();
      };
      if (from_stored && row[2]) {
        sink.add_stored_text(cell(row[0]), cell(row[1]), stored[i]);
      } else {
        sink.add(cell(row[0]), cell(row[1]), cell(row[2]));
      }
    }
    sink.finish();
    rows.sort();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const StoredRow r = rows[i];
      tables[way].push_back(std::to_string(static_cast<int>(r.null)) + "|" + std::string(r.title) +
                            "|" + std::string(r.text) + "|" + std::string(r.sort_title));
    }
    substitutions[way] = counts.substitutions;
  }
  EXPECT_EQ(tables[0].size(), input.size());
  EXPECT_GT(substitutions[0], 0u);
  for (int way = 1; way < 4; ++way) {
    EXPECT_EQ(tables[way], tables[0]) << way;
    EXPECT_EQ(substitutions[way], substitutions[0]) << way;
  }
}

// Sort keys made by a copy of the collator (on another thread, in an
// export) order the rows as the table's own: the same rows, added with
// their titles and with keys made elsewhere, come out in the same order.
TEST(RowTable, KeysOfACopiedCollatorSortAlike) {
  const char* const titles[] = {"żaba", "Zebra", "zebra", "co-op", "coop", "d'Arc", "Łódź", "lodz",
                                "",     "ab",    "Ab",    "ąb",    "ab-",  "a b",   "zz"};
  TitleCollator collator;
  ASSERT_TRUE(collator.open("pl").ok());
  TitleCollator copy;
  ASSERT_TRUE(copy.open_copy(collator).ok());
  RowTable own(collator);
  RowTable keyed(collator);
  std::mt19937 random(7);
  for (std::size_t i = 0; i < 40000; ++i) {
    const std::string title = titles[random() % std::size(titles)];
    const std::string number = std::to_string(i);
    own.add(std::string_view(title), number, title);
    std::string key;
    copy.append_key(title, key);
    keyed.add_keyed(key, number, title);
  }
  own.sort();
  keyed.sort();
  ASSERT_EQ(keyed.size(), own.size());
  for (std::size_t i = 0; i < own.size(); ++i) {
    ASSERT_EQ(keyed[i].title, own[i].title) << i;
  }
}

}  // namespace
}  // namespace xv::sources
