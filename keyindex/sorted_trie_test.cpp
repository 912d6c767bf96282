#include "keyindex/sorted_trie.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/platform/input_file.h"
#include "format/folding.h"
#include "keyindex/console_text.h"
#include "keyindex/key_trie.h"

namespace xv::keyindex {
namespace {

// What a trie shows of itself: every node's slots, the node count after each
// record, and the console text of its new collision levels.
struct Shown {
  std::vector<std::array<Slot, 9>> nodes;
  std::vector<std::size_t> nodes_after;
  std::string console;
  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& shown, std::ostream* os) {
  for (std::size_t n = 0; n < shown.nodes.size(); ++n) {
    *os << "\n  node " << n << ":";
    for (std::size_t s = 0; s < 9; ++s) {
      const Slot v = shown.nodes[n][s];
      if (v != 0) *os << ' ' << s << (slot_holds_entry(v) ? ":r" : ":n") << slot_index(v);
    }
  }
  *os << "\n  nodes after each record:";
  for (const std::size_t n : shown.nodes_after) *os << ' ' << n;
  *os << "\n  console: " << testing::PrintToString(shown.console);
}

std::string read_back(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  return text;
}

// Record by record, the reference.
Shown insert_one_by_one(const std::vector<std::string>& titles) {
  FilePtr console(std::tmpfile());
  KeyTrie trie(console.get());
  Shown shown;
  for (std::size_t r = 0; r < titles.size(); ++r) {
    EXPECT_TRUE(trie.insert_entry(format::folded(titles[r]), static_cast<std::uint32_t>(r)));
    shown.nodes_after.push_back(trie.node_count());
  }
  for (std::size_t n = 0; n < trie.node_count(); ++n) shown.nodes.push_back(trie.node(n).slots);
  shown.console = read_back(console.get());
  return shown;
}

Shown build_sorted(const std::vector<std::string>& titles, bool by_title) {
  SortedTrie trie;
  for (const std::string& title : titles) {
    EXPECT_TRUE(trie.add_title(by_title ? title : format::folded(title)));
  }
  trie.build();
  FilePtr console(std::tmpfile());
  Shown shown;
  for (std::uint32_t r = 0; r < titles.size(); ++r)
    shown.nodes_after.push_back(trie.nodes_after(r));
  for (std::uint32_t n = 0; n < trie.node_count(); ++n) shown.nodes.push_back(trie.node(n));
  for (const SortedTrie::NewLevel& level : trie.new_levels()) {
    announce_collision_level(console.get(), trie.word(level.word), false);
  }
  shown.console = read_back(console.get());
  return shown;
}

void expect_same_trie(const std::vector<std::string>& titles) {
  const Shown reference = insert_one_by_one(titles);
  EXPECT_EQ(build_sorted(titles, true), reference);
  EXPECT_EQ(build_sorted(titles, false), reference);
}

TEST(SortedTrie, WorkedExamplesAndEdges) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"3D"},        // only the root, no entry
      {"ad", "ag"},  // a leaf pushed down
      {"ala", "ale", "alf", "alf", "ALF", "kot", "kot"},
      {"", "", "1", "a b", "a"},     // empty digit strings chain at the root
      {"abc", "ab", "a", "abcd"},    // strings that end inside others
      {"kot", "kot", "kot", "KOT"},  // the first two stay even when equal
      {"Łódź", "łódź", "lodz", "Café", "CAFÉ", "caf"},
  };
  for (const auto& titles : cases) {
    SCOPED_TRACE(testing::PrintToString(titles));
    expect_same_trie(titles);
  }
}

// Long chains: levels opened by the 10th, 18th, ... kept entry, with
// duplicates dropped between them; titles over 16 digits that share more than
// 16; titles of the longest length kept (255 bytes).
TEST(SortedTrie, ChainsAndLongDigitStrings) {
  std::vector<std::string> titles;
  for (int i = 0; i < 90; ++i) {  // one digit string (1111), 27 titles, each thrice
    const int t = i % 27;
    titles.push_back(std::string{"abc"[t % 3], "abc"[t / 3 % 3], "abc"[t / 9], 'a'});
  }
  for (int i = 0; i < 40; ++i) titles.push_back(i % 5 == 0 ? "bbbb" : "ada" + std::to_string(i));
  const std::string stem(20, 'w');
  for (int i = 0; i < 30; ++i) titles.push_back(stem + std::string(i % 4, 'd') + "ae"[i % 2]);
  titles.push_back(std::string(255, 'k'));
  titles.push_back(std::string(254, 'k') + "z");
  titles.push_back(std::string(200, 'k'));
  titles.push_back(std::string(255, 'k'));
  expect_same_trie(titles);
}

// Random dictionaries from small alphabets (many shared prefixes, chains and
// duplicates), with capitals, Polish letters and bytes that end or stop a
// digit string.
TEST(SortedTrie, MatchesInsertingOneByOneOnGeneratedTitles) {
  std::mt19937 random(20261214);
  const std::string letters[] = {"ab", "adgjmptw", "abcdefghijklmnopqrstuvwxyz",
                                 "aA\xb9\xa5\xb3\xa3 -.1\x8c\xe9"};
  for (int round = 0; round < 60; ++round) {
    const std::string& alphabet = letters[round % 4];
    const int count = 1 + static_cast<int>(random() % 3000);
    const int longest = 1 + static_cast<int>(random() % (round % 5 == 0 ? 24 : 8));
    std::vector<std::string> titles;
    for (int r = 0; r < count; ++r) {
      if (!titles.empty() && random() % 8 == 0) {
        titles.push_back(titles[random() % titles.size()]);  // a repeat
        continue;
      }
      std::string title(random() % (longest + 1), ' ');
      for (char& c : title) c = alphabet[random() % alphabet.size()];
      titles.push_back(title);
    }
    SCOPED_TRACE("round " + std::to_string(round));
    expect_same_trie(titles);
  }
}

}  // namespace
}  // namespace xv::keyindex
