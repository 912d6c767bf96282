#include "key_trie.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "folding.h"

namespace xv::keyindex {
namespace {

// Builds a trie from titles (record number = position) and describes its
// node list: one line per node, "slot:nN" for a link, "slot:rR" for a leaf.
struct Built {
  std::vector<std::string> nodes;
  std::vector<Placement> placements;
  std::string console;
};

Built build(const std::vector<std::string>& titles) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> console(std::tmpfile(), &std::fclose);
  KeyTrie trie(console.get());
  Built b;
  for (std::size_t r = 0; r < titles.size(); ++r) {
    b.placements.push_back(*trie.insert_entry(folded(titles[r]), static_cast<std::uint32_t>(r)));
  }
  for (std::size_t n = 0; n < trie.node_count(); ++n) {
    std::string line;
    for (std::size_t s = 0; s < 9; ++s) {
      const Slot v = trie.node(n).slots[s];
      if (v == 0) continue;
      if (!line.empty()) line += ' ';
      line += std::to_string(s) + (slot_holds_entry(v) ? ":r" : ":n") + std::to_string(slot_index(v));
    }
    b.nodes.push_back(line);
  }
  std::rewind(console.get());
  char buf[4096];
  b.console.assign(buf, std::fread(buf, 1, sizeof buf, console.get()));
  return b;
}

using Lines = std::vector<std::string>;

TEST(KeyTrie, SevenRecordWorkedExample) {
  const Built b = build({"ala", "ale", "alf", "alf", "ALF", "kot", "kot"});
  EXPECT_EQ(b.nodes, (Lines{"1:n1 4:n5", "4:n2", "1:r0 2:n3", "0:n4", "0:r1 1:r2", "5:n6", "7:n7",
                            "0:n8", "0:r5 1:r6"}));
  EXPECT_EQ(b.placements[3], Placement::duplicate);
  EXPECT_EQ(b.placements[4], Placement::duplicate);
  EXPECT_EQ(b.console, "");
}

TEST(KeyTrie, EighteenThreeLetterTitlesMakeThreeCollisionLevels) {
  std::vector<std::string> titles;
  for (char a : {'a', 'b'})
    for (char b : {'a', 'b', 'c'})
      for (char c : {'a', 'b', 'c'}) titles.push_back({a, b, c});
  const Built b = build(titles);
  ASSERT_EQ(b.nodes.size(), 7u);
  EXPECT_EQ(b.nodes[0], "1:n1");
  EXPECT_EQ(b.nodes[1], "1:n2");
  EXPECT_EQ(b.nodes[2], "1:n3");
  EXPECT_EQ(b.nodes[3], "0:n4");
  EXPECT_EQ(b.nodes[4], "0:r0 1:r1 2:r2 3:r3 4:r4 5:r5 6:r6 7:r7 8:n5");
  EXPECT_EQ(b.nodes[5], "0:r8 1:r9 2:r10 3:r11 4:r12 5:r13 6:r14 7:r15 8:n6");
  EXPECT_EQ(b.nodes[6], "0:r16 1:r17");
  EXPECT_EQ(b.console, "Add next collision level baa\nAdd next collision level bcc\n");
}

TEST(KeyTrie, Shapes) {
  struct Case {
    const char* name;
    std::vector<std::string> titles;
    Lines nodes;
  } cases[] = {
      {"same digits", {"ad", "ae"}, {"1:n1", "2:n2", "0:n3", "0:r0 1:r1"}},
      {"different digits", {"ad", "ag"}, {"1:n1", "2:r0 3:r1"}},
      {"prefix first", {"ab", "abc"}, {"1:n1", "1:n2", "0:r0 1:r1"}},
      {"prefix last", {"abc", "ab"}, {"1:n1", "1:n2", "0:r1 1:r0"}},
      {"a long single entry sits at the root", {"konstantynopol"}, {"4:r0"}},
      {"no key digits: root alone", {"a b", "e-mail", "np."}, {""}},
      {"empty folded titles", {"", "1", "(x)"}, {"0:n1", "0:r0 1:r1"}},
      {"first two equal words both stay", {"\xB3" "a", "la", "La", "ja"},
       {"4:n1", "1:n2", "0:n3", "0:r0 1:r1 2:r3"}},
      {"equal words from the third on dropped", {"Ala", "ALA", "ala"},
       {"1:n1", "4:n2", "1:n3", "0:n4", "0:r0 1:r1"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build(c.titles).nodes, c.nodes) << c.name;
  }
}

TEST(KeyTrie, TenEntriesOnOneDigitStringSpillIntoASecondLevel) {
  // Ten distinct words typed 2-2: aa ab ac ba bb bc ca cb cc, and ąa.
  const Built b = build({"aa", "ab", "ac", "ba", "bb", "bc", "ca", "cb", "cc", "\xB9" "a"});
  ASSERT_EQ(b.nodes.size(), 5u);
  EXPECT_EQ(b.nodes[3], "0:r0 1:r1 2:r2 3:r3 4:r4 5:r5 6:r6 7:r7 8:n4");
  EXPECT_EQ(b.nodes[4], "0:r8 1:r9");
  EXPECT_EQ(b.console, "Add next collision level \xB9" "a\n");
}

}  // namespace
}  // namespace xv::keyindex
