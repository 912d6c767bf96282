/*
 * Checks KeyTrie against hand-traced node lists and against a plain reference trie. build()
 * inserts folded titles with record number equal to position, renders each node as text and reads
 * back what the trie printed to its console file. The worked-example, collision-level and shape
 * tests compare those lines with expected ones. ReferenceTrie repeats the insertion rules without
 * a hash set, packed digits or prefetching. The generated-titles test feeds both tries the same
 * 20,000 folded titles in prefetch batches and requires equal placements, node arrays and console
 * text.
 */
#include "keyindex/key_trie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/input_file.h"
#include "format/folding.h"

namespace xv::keyindex {

using namespace xv::format;
namespace {

// Builds a trie from titles (record number = position) and describes its
// node list: one line per node, "slot:nN" for a link, "slot:rR" for a leaf.
struct Built {
  std::vector<std::string> nodes;
  std::vector<Placement> placements;
  std::string console;
};

Built build(const std::vector<std::string>& titles, bool utf8_titles = false) {
  FilePtr console(std::tmpfile());
  KeyTrie trie(console.get(), utf8_titles);
  Built b;
  for (std::size_t r = 0; r < titles.size(); ++r) {
    // insert_entry() returns std::nullopt only when the word store runs out of memory; these
    // inputs are tiny, so the value is taken directly.
    b.placements.push_back(*trie.insert_entry(folded(titles[r]), static_cast<std::uint32_t>(r)));
  }
  for (std::size_t n = 0; n < trie.node_count(); ++n) {
    std::string line;
    for (std::size_t s = 0; s < 9; ++s) {
      const Slot v = trie.node(n).slots[s];
      if (v == 0) continue;
      if (!line.empty()) line += ' ';
      line +=
          std::to_string(s) + (slot_holds_entry(v) ? ":r" : ":n") + std::to_string(slot_index(v));
    }
    b.nodes.push_back(line);
  }
  // After the trie's writes, the console file's position is at its end; rewinding lets fread()
  // return the text from the start. Output past 4096 bytes would be cut.
  std::rewind(console.get());
  char buf[4096];
  b.console.assign(buf, std::fread(buf, 1, sizeof buf, console.get()));
  return b;
}

using Lines = std::vector<std::string>;

TEST(KeyTrie, SevenRecordWorkedExample) {
  // Node 4 is the chain of ale and alf, records 1 and 2. The second alf and ALF are the third and
  // later arrivals, so they are compared with the chain's titles and dropped. Both kot entries
  // stay in node 8, because a chain's first two entries are never compared.
  const Built b = build({"ala", "ale", "alf", "alf", "ALF", "kot", "kot"});
  EXPECT_EQ(b.nodes, (Lines{"1:n1 4:n5", "4:n2", "1:r0 2:n3", "0:n4", "0:r1 1:r2", "5:n6", "7:n7",
                            "0:n8", "0:r5 1:r6"}));
  EXPECT_EQ(b.placements[3], Placement::duplicate);
  EXPECT_EQ(b.placements[4], Placement::duplicate);
  EXPECT_EQ(b.console, "");
}

TEST(KeyTrie, EighteenThreeLetterTitlesMakeThreeCollisionLevels) {
  std::vector<std::string> titles;
  // All 18 titles end in one collision chain behind three path nodes, as the expected nodes show.
  for (char a : {'a', 'b'})
    for (char b : {'a', 'b', 'c'})
      for (char c : {'a', 'b', 'c'}) titles.push_back({a, b, c});
  const Built b = build(titles);
  ASSERT_EQ(b.nodes.size(), 7u);
  EXPECT_EQ(b.nodes[0], "1:n1");
  EXPECT_EQ(b.nodes[1], "1:n2");
  EXPECT_EQ(b.nodes[2], "1:n3");
  EXPECT_EQ(b.nodes[3], "0:n4");
  // A level holds nine entries until a tenth arrives. Record 9 moves record 8 from slot 8 into
  // slot 0 of node 5 and takes slot 1, and the console names record 9's title, baa. Record 17,
  // bcc, opens node 6 the same way.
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
      {"first two equal words both stay",
       {"\xB3"
        "a",
        "la", "La", "ja"},
       {"4:n1", "1:n2", "0:n3", "0:r0 1:r1 2:r3"}},
      {"equal words from the third on dropped",
       {"Ala", "ALA", "ala"},
       {"1:n1", "4:n2", "1:n3", "0:n4", "0:r0 1:r1"}},
  };
  // Each case uses a fresh trie. In "prefix last", ab pushes abc down until ab's digits end, so ab
  // lands in slot 0 and abc in slot 1. In "first two equal words both stay", record 2 is the
  // chain's third arrival and is dropped, while record 3 takes slot 2.
  for (const Case& c : cases) {
    EXPECT_EQ(build(c.titles).nodes, c.nodes) << c.name;
  }
}

TEST(KeyTrie, TenEntriesOnOneDigitStringSpillIntoASecondLevel) {
  // Ten distinct words typed 2-2: aa ab ac ba bb bc ca cb cc, and ąa.
  const Built b = build({"aa", "ab", "ac", "ba", "bb", "bc", "ca", "cb", "cc",
                         "\xB9"
                         "a"});
  ASSERT_EQ(b.nodes.size(), 5u);
  EXPECT_EQ(b.nodes[3], "0:r0 1:r1 2:r2 3:r3 4:r4 5:r5 6:r6 7:r7 8:n4");
  EXPECT_EQ(b.nodes[4], "0:r8 1:r9");
  EXPECT_EQ(b.console,
            "Add next collision level \xB9"
            "a\n");
  // For a terminal that shows UTF-8: the same line, its title in UTF-8.
  const Built utf8 = build({"aa", "ab", "ac", "ba", "bb", "bc", "ca", "cb", "cc",
                            "\xB9"
                            "a"},
                           true);
  EXPECT_EQ(utf8.nodes, b.nodes);
  EXPECT_EQ(utf8.console, "Add next collision level ąa\n");
}

// The straightforward trie: every collision chain is walked and compared
// entry by entry, every digit is read from the title. KeyTrie keeps a hashed
// set of chain titles, chain tails, packed head digits and prefetches paths;
// the nodes, placements and console text must come out the same.
struct ReferenceTrie {
  // Nodes are kept in creation order, as KeyTrie numbers them. words keeps every folded title,
  // including those without key digits, so words[r] is always record r's title.
  std::vector<std::array<Slot, 9>> nodes;
  std::vector<std::string> words;
  std::string console;

  std::uint32_t make_node() {
    nodes.push_back({});
    return static_cast<std::uint32_t>(nodes.size() - 1);
  }

  Placement insert(const std::string& word, std::uint32_t record) {
    if (nodes.empty()) make_node();
    words.push_back(word);
    if (!key_digits(word)) return Placement::no_key_digits;
    std::uint32_t node = 0;
    for (std::size_t p = 0;; ++p) {
      const std::uint8_t digit = digit_at(word, p);
      // This is a copy, not a reference, because make_node() below grows the vector and may move
      // its elements.
      const Slot slot = nodes[node][digit];
      if (slot == 0) {
        nodes[node][digit] = entry_slot(record);
        return Placement::indexed;
      }
      if (!slot_holds_entry(slot)) {
        node = slot_index(slot);
        if (digit == 0) return insert_collision(node, record);
        continue;
      }
      const std::uint32_t child = make_node();
      nodes[node][digit] = node_slot(child);
      if (digit == 0) {
        nodes[child][0] = slot;
        nodes[child][1] = entry_slot(record);
        return Placement::indexed;
      }
      // The resident's next digit is read from its stored title; KeyTrie reads its packed head
      // digits instead.
      nodes[child][digit_at(words[slot_index(slot)], p + 1)] = slot;
      node = child;
    }
  }

  // Walks the chain level by level from its first node, comparing the new title with each entry; a
  // link in a slot ends that level's scan.
  Placement insert_collision(std::uint32_t node, std::uint32_t record) {
    for (;;) {
      for (std::size_t i = 0; i < 9; ++i) {
        const Slot s = nodes[node][i];
        if (s == 0) {
          nodes[node][i] = entry_slot(record);
          return Placement::indexed;
        }
        if (!slot_holds_entry(s)) break;
        if (words[slot_index(s)] == words[record]) return Placement::duplicate;
      }
      // If slot 8 is a link, the walk moves to the next level. Otherwise the level is full: a new
      // level takes the slot-8 entry in slot 0, and the next pass places the record in slot 1.
      if (!slot_holds_entry(nodes[node][8])) {
        node = slot_index(nodes[node][8]);
        continue;
      }
      const std::uint32_t level = make_node();
      nodes[level][0] = nodes[node][8];
      nodes[node][8] = node_slot(level);
      // The message names the arriving record's folded title, the same text KeyTrie writes without
      // utf8_titles.
      console += "Add next collision level " + words[record] + "\n";
      node = level;
    }
  }
};

TEST(KeyTrie, MatchesTheStraightforwardTrieOnGeneratedTitles) {
  // Few letters, so that digit strings collide and chains grow long; titles
  // up to 20 bytes, past the 16 packed head digits and the 11 inline bytes
  // of the chain set; repeats, capitals and bytes without key digits.
  const std::string letters =
      "abcd"
      "efgjmptwx"
      "\xB9\xE6\xB3\xBF";
  std::uint64_t state = 12345;
  // A fixed-seed linear congruential generator, so every run draws the same titles; each draw uses
  // the state's high bits.
  const auto next = [&state](std::uint64_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % n;
  };
  std::vector<std::string> titles;
  for (int i = 0; i < 20000; ++i) {
    // About one title in ten repeats an earlier one, which makes duplicates within chains.
    if (!titles.empty() && next(10) == 0) {
      titles.push_back(titles[next(titles.size())]);
      continue;
    }
    // One title in eight is 12 to 20 bytes long; the rest are 1 to 6.
    const std::size_t length = next(8) == 0 ? 12 + next(9) : 1 + next(6);
    std::string t;
    // Letters come mostly from the first four, so digit strings collide often; one draw in four
    // picks from the whole set.
    for (std::size_t j = 0; j < length; ++j) t += letters[next(next(4) == 0 ? letters.size() : 4)];
    // One title in twenty gets its first letter turned to an ASCII capital, when it is an ASCII
    // lowercase letter.
    if (next(20) == 0) t[0] = static_cast<char>(t[0] - 0x20 * (t[0] >= 'a' && t[0] <= 'z'));
    if (next(50) == 0) t += next(2) ? " x" : "1";
    titles.push_back(t);
  }

  FilePtr console(std::tmpfile());
  KeyTrie trie(console.get());
  ReferenceTrie reference;
  std::vector<std::string> words(titles.size());
  for (std::size_t r = 0; r < titles.size(); ++r) words[r] = folded(titles[r]);
  // Each batch is prefetched and then inserted in order. Placements are checked record by record,
  // so a mismatch reports its record.
  for (std::size_t first = 0; first < titles.size(); first += KeyTrie::kPrefetchBatch) {
    const std::size_t count = std::min(KeyTrie::kPrefetchBatch, titles.size() - first);
    KeyedWord batch[KeyTrie::kPrefetchBatch];
    for (std::size_t i = 0; i < count; ++i) batch[i] = KeyedWord::of(words[first + i]);
    trie.prefetch_paths(batch, count);
    for (std::size_t r = first; r < first + count; ++r) {
      const auto placement = trie.insert_entry(batch[r - first], static_cast<std::uint32_t>(r));
      ASSERT_TRUE(placement.has_value());
      ASSERT_EQ(*placement, reference.insert(words[r], static_cast<std::uint32_t>(r))) << r;
    }
  }
  ASSERT_EQ(trie.node_count(), reference.nodes.size());
  for (std::size_t n = 0; n < trie.node_count(); ++n) {
    ASSERT_EQ(trie.node(n).slots, reference.nodes[n]) << "node " << n;
  }
  std::rewind(console.get());
  // Reads up to 1 MiB of console text and cuts the string to what fread() returned.
  std::string text(1 << 20, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), console.get()));
  EXPECT_EQ(text, reference.console);
  EXPECT_NE(reference.console, "");  // the titles did reach a second collision level
}

}  // namespace
}  // namespace xv::keyindex
