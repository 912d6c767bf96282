/*
 * Tests gather_statistics on the worked example indexes from the test builder, and against
 * reference_statistics, a slow count made only through the view's bounds-checked accessors. The
 * first three tests pin exact counts and lists. The last two build sound files, change random
 * bytes or cut the files short, and require both passes to agree field by field through
 * expect_same. StatisticsOptions is given as {histogram, crowded limit, unreachable limit},
 * matching how reference_statistics reads options.histogram, options.crowded and
 * options.unreachable.
 */
#include "format/key_index_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "format/entries_by_keys.h"
#include "format/folding.h"
#include "format/test_index_builder.h"
#include "format/trie_shape.h"

namespace xv::format {
namespace {

using namespace test;

// Each case lists the expected node count, leaf count, records without key digits, records with
// digits but no leaf, and longest chain. In the fourth case "a b" and "e-mail" hold keyless
// characters, while the empty title sits in slot 0 of the root, so no node is a chain head and
// longest_chain is 0.
TEST(Statistics, CountsOfTheWorkedExamples) {
  struct Case {
    std::string bytes;
    std::uint32_t nodes;
    std::uint64_t leaves, without_digits, not_in_trie, longest_chain;
  } cases[] = {
      {build_index(two_records(), two_records_nodes()), 2, 2, 0, 0, 0},
      {build_index(seven_records(), seven_records_nodes()), 9, 5, 0, 2, 2},
      {build_index(three_letter_titles(18), three_letter_nodes(18)), 7, 18, 0, 0, 18},
      {build_index({{"a b", "x"}, {"", ""}, {"e-mail", ""}}, {{{0, rec(1)}}}), 1, 1, 2, 0, 0},
  };
  for (const Case& c : cases) {
    const KeyIndexStatistics stats = gather_statistics(KeyIndexView(c.bytes));
    EXPECT_EQ(stats.nodes, c.nodes);
    EXPECT_EQ(stats.leaves, c.leaves);
    EXPECT_EQ(stats.without_key_digits, c.without_digits);
    EXPECT_EQ(stats.not_in_trie, c.not_in_trie);
    EXPECT_EQ(stats.longest_chain, c.longest_chain);
    EXPECT_TRUE(stats.list_lengths.empty() && stats.crowded.empty() && stats.unreachable.empty());
  }
}

TEST(Statistics, ListsOfTheSevenRecordExample) {
  // ala (alone), ale alf (a chain; alf and ALF dropped), kot kot (a chain).
  const std::string bytes = build_index(seven_records(), seven_records_nodes());
  // Histogram on, with up to five crowded chains and five unreachable records listed.
  const KeyIndexStatistics stats = gather_statistics(KeyIndexView(bytes), {true, 5, 5});
  // A leaf in a trie node counts as a list of length one (ala). Each chain counts once under its
  // number of entries, giving two chains of two.
  EXPECT_EQ(stats.list_lengths, (std::map<std::uint64_t, std::uint64_t>{{1, 1}, {2, 2}}));
  ASSERT_EQ(stats.crowded.size(), 2u);
  // Both chains hold two entries, so the tie is broken by the digit string, smaller first.
  EXPECT_EQ(stats.crowded[0].digits, "\x01\x04\x02");  // 253: ale alf
  EXPECT_EQ(stats.crowded[1].digits, "\x04\x05\x07");  // 568: kot kot
  EXPECT_EQ(stats.crowded[1].entries, 2u);
  ASSERT_EQ(stats.unreachable.size(), 2u);
  for (std::uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(stats.unreachable[i].record, 3 + i);
    EXPECT_EQ(stats.unreachable[i].reason, UnreachableEntry::Reason::dropped_duplicate);
    EXPECT_EQ(stats.unreachable[i].kept_record, 2u);  // the alf the phone lists
  }
  // Limits are kept.
  const KeyIndexStatistics one = gather_statistics(KeyIndexView(bytes), {false, 1, 1});
  EXPECT_EQ(one.crowded.size(), 1u);
  EXPECT_EQ(one.unreachable.size(), 1u);
  EXPECT_TRUE(one.list_lengths.empty());
}

TEST(Statistics, NamesTheCharacterWithoutAKey) {
  const std::string bytes =
      build_index({{"a b", "x"}, {"", ""}, {"E-mail", ""}, {"St. Ives", ""}}, {{{0, rec(1)}}});
  // A crowded limit of 0 lists no chains, and a limit of 10 lists all three keyless records.
  const KeyIndexStatistics stats = gather_statistics(KeyIndexView(bytes), {true, 0, 10});
  struct Expected {
    std::uint32_t record;
    std::size_t position;
    char byte;
  } expected[] = {{0, 1, ' '}, {2, 1, '-'}, {3, 2, '.'}};
  ASSERT_EQ(stats.unreachable.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const UnreachableEntry& u = stats.unreachable[i];
    EXPECT_EQ(u.reason, UnreachableEntry::Reason::no_key_digits);
    EXPECT_EQ(u.record, expected[i].record);
    EXPECT_EQ(u.position, expected[i].position);
    EXPECT_EQ(u.byte, expected[i].byte);
  }
  // Only the empty title of record 1 is in the trie, alone in the root, so one list of length one.
  EXPECT_EQ(stats.list_lengths, (std::map<std::uint64_t, std::uint64_t>{{1, 1}}));
}

// The statistics the plain way: every slot and record through the view's
// bounds-checked accessors, the shape from map_trie(), each leaf's record
// read through the leaf. gather_statistics() must agree with it on any
// bytes at all.
KeyIndexStatistics reference_statistics(const KeyIndexView& view,
                                        const StatisticsOptions& options) {
  KeyIndexStatistics stats;
  stats.nodes = view.node_count();
  const std::uint32_t records = view.offset_entries();
  std::vector<bool> in_leaf(records, false);
  std::uint64_t single_leaves = 0;
  const TrieShape shape = map_trie(view);
  for (std::uint32_t n = 0; n < stats.nodes; ++n) {
    for (unsigned s = 0; s < kSlotsPerNode; ++s) {
      const auto slot = view.slot(n, s);
      if (!slot || slot->kind != SlotKind::leaf) continue;
      ++stats.leaves;
      // A leaf in a trie node is a list of length one; leaves of collision nodes are counted per
      // chain in the next loop.
      if (shape.nodes[n].kind == NodeKind::trie) ++single_leaves;
      const auto record = view.leaf_record(slot->payload);
      if (record && record->record_number < records) in_leaf[record->record_number] = true;
    }
  }
  // Set only when positive, so the map never holds a zero count for length one.
  if (options.histogram && single_leaves > 0) stats.list_lengths[1] = single_leaves;
  for (std::uint32_t n = 0; n < stats.nodes; ++n) {
    // Each chain is counted once, from its head, over every node shape.chain returns for it.
    if (!shape.is_chain_head(n)) continue;
    std::uint64_t entries = 0;
    for (const std::uint32_t level : shape.chain(view, n)) {
      for (unsigned s = 0; s < kSlotsPerNode; ++s) {
        const auto slot = view.slot(level, s);
        if (slot && slot->kind == SlotKind::leaf) ++entries;
      }
    }
    // The largest leaf count of any chain, and 0 when the file has no chain.
    stats.longest_chain = std::max(stats.longest_chain, entries);
    if (options.histogram) ++stats.list_lengths[entries];
    // Every chain is collected first; sorting and the crowded limit come after.
    stats.crowded.push_back({shape.path(n), entries});
  }
  // Most entries first; equal counts order by digit string ascending.
  std::sort(stats.crowded.begin(), stats.crowded.end(), [](const auto& a, const auto& b) {
    return a.entries != b.entries ? a.entries > b.entries : a.digits < b.digits;
  });
  stats.crowded.resize(std::min(stats.crowded.size(), options.crowded));
  EntriesByKeys listed(view);
  for (std::uint32_t r = 0; r < records; ++r) {
    const auto record = view.record(r);
    if (!record) continue;
    const std::string word = folded(record->title);
    const auto digits = key_digits(word);
    // Decided before this record is added, so at most options.unreachable entries are listed while
    // the counts go on for every record.
    const bool listing = stats.unreachable.size() < options.unreachable;
    if (!digits) {
      ++stats.without_key_digits;
      // When no keyless byte is found, position 0 is reported.
      const std::size_t at = first_keyless_byte(word).value_or(0);
      if (listing) {
        stats.unreachable.push_back(
            {r, UnreachableEntry::Reason::no_key_digits, at, record->title[at], std::nullopt});
      }
    } else if (!in_leaf[r]) {
      ++stats.not_in_trie;
      if (listing) {
        stats.unreachable.push_back({r, UnreachableEntry::Reason::dropped_duplicate, 0, 0,
                                     listed.earlier_with_title(*digits, word, r)});
      }
    }
  }
  return stats;
}

void expect_same(const KeyIndexStatistics& got, const KeyIndexStatistics& want,
                 const std::string& what) {
  // Labels every failure below with the file or round it came from.
  SCOPED_TRACE(what);
  EXPECT_EQ(got.nodes, want.nodes);
  EXPECT_EQ(got.leaves, want.leaves);
  EXPECT_EQ(got.without_key_digits, want.without_key_digits);
  EXPECT_EQ(got.not_in_trie, want.not_in_trie);
  EXPECT_EQ(got.longest_chain, want.longest_chain);
  EXPECT_EQ(got.list_lengths, want.list_lengths);
  // ASSERT stops here on a size mismatch, so the loop never indexes past the shorter vector.
  ASSERT_EQ(got.crowded.size(), want.crowded.size());
  for (std::size_t i = 0; i < got.crowded.size(); ++i) {
    EXPECT_EQ(got.crowded[i].digits, want.crowded[i].digits);
    EXPECT_EQ(got.crowded[i].entries, want.crowded[i].entries);
  }
  ASSERT_EQ(got.unreachable.size(), want.unreachable.size());
  for (std::size_t i = 0; i < got.unreachable.size(); ++i) {
    const UnreachableEntry& g = got.unreachable[i];
    const UnreachableEntry& w = want.unreachable[i];
    EXPECT_TRUE(g.record == w.record && g.reason == w.reason && g.position == w.position &&
                g.byte == w.byte && g.kept_record == w.kept_record)
        << "unreachable entry " << i;
  }
}

// Sound files in both index modes, then the same files with bytes changed
// anywhere (node table, offset table, records) and cut short: the passes
// over raw bytes count exactly what the accessors count.
TEST(Statistics, AgreeWithThePlainCountOnDamagedFiles) {
  std::vector<std::string> files;
  // Each example is built once with offsets in the leaves and once with record numbers.
  for (const std::uint32_t mode : {kModeOffsets, kModeRecordNumbers}) {
    files.push_back(build_index(seven_records(), seven_records_nodes(), "PL", mode));
    files.push_back(build_index(three_letter_titles(18), three_letter_nodes(18), "PL", mode));
    files.push_back(build_index({{"a b", "x"}, {"", ""}, {"Ala", "y"}, {"ala", "z"}},
                                {{{0, node(1)}, {1, rec(1)}}, {{0, rec(2)}, {1, rec(3)}}}, "PL",
                                mode));
  }
  const StatisticsOptions everything{true, 100, 100};
  for (const std::string& file : files) {
    expect_same(gather_statistics(KeyIndexView(file), everything),
                reference_statistics(KeyIndexView(file), everything), "sound file");
  }
  // A fixed seed makes every run change the same bytes.
  std::mt19937 random(26);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = files[random() % files.size()];
    const int changes = 1 + static_cast<int>(random() % 6);
    for (int c = 0; c < changes; ++c) {
      // Mostly behind the header; small values make links and leaves that
      // lead somewhere.
      const std::size_t at = 64 + random() % (bytes.size() - 64);
      // One change in three writes any byte value; the rest write a value below 24.
      bytes[at] = static_cast<char>(random() % 3 == 0 ? random() % 256 : random() % 24);
    }
    // In one round of eight the file is also cut short, by 1 byte up to half its length.
    if (random() % 8 == 0) bytes.resize(bytes.size() - 1 - random() % (bytes.size() / 2));
    // Limits of 0 to 3 make the truncation of both lists come into play.
    const StatisticsOptions options{random() % 2 == 0, random() % 4, random() % 4};
    expect_same(gather_statistics(KeyIndexView(bytes), options),
                reference_statistics(KeyIndexView(bytes), options),
                "round " + std::to_string(round));
    // Stops at the first failing round, so one fault does not repeat thousands of times.
    if (HasFailure()) break;
  }
}

// Links held by the second or third byte of a slot alone (to nodes 128 and
// 65,536, from slots 1 and 8 of the root), in a table of 65,538 nodes, most
// of them unreached; then bytes of the reached nodes changed.
TEST(Statistics, AgreeWithThePlainCountOnALargeNodeTable) {
  std::vector<TestNode> nodes(65538);
  // Every other node is left empty and linked from nowhere.
  nodes[0] = {{1, node(128)}, {8, node(65536)}};
  nodes[128] = {{0, node(65537)}, {2, rec(0)}};
  nodes[65536] = {{0, rec(1)}, {5, rec(2)}};
  nodes[65537] = {{0, rec(3)}, {1, rec(4)}};
  const std::string sound =
      build_index({{"ad", "x"}, {"w", "y"}, {"wm", "z"}, {"a", ""}, {"b", ""}}, nodes, "PL",
                  kModeRecordNumbers);
  const StatisticsOptions everything{true, 100, 100};
  const KeyIndexStatistics stats = gather_statistics(KeyIndexView(sound), everything);
  // Five records are each named by one leaf, and node 65537, linked from slot 0 of node 128, holds
  // the two-entry chain.
  EXPECT_EQ(stats.leaves, 5u);
  EXPECT_EQ(stats.longest_chain, 2u);
  expect_same(stats, reference_statistics(KeyIndexView(sound), everything), "sound file");
  std::mt19937 random(65538);
  const std::uint32_t reached[] = {0, 128, 65536, 65537};
  for (int round = 0; round < 40; ++round) {
    std::string bytes = sound;
    // Only bytes inside the four reached nodes change, to values 0 to 3, so the link and leaf
    // bytes keep pointing at small node and record numbers.
    const std::size_t at = kHeaderSize + kNodeSize * reached[random() % 4] + random() % kNodeSize;
    bytes[at] = static_cast<char>(random() % 4);
    expect_same(gather_statistics(KeyIndexView(bytes), everything),
                reference_statistics(KeyIndexView(bytes), everything),
                "round " + std::to_string(round));
  }
}

}  // namespace
}  // namespace xv::format
