#include "format/key_index_stats.h"

#include <gtest/gtest.h>

#include "format/test_index_builder.h"

namespace xv::format {
namespace {

using namespace test;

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
  const KeyIndexStatistics stats = gather_statistics(KeyIndexView(bytes), {true, 5, 5});
  EXPECT_EQ(stats.list_lengths, (std::map<std::uint64_t, std::uint64_t>{{1, 1}, {2, 2}}));
  ASSERT_EQ(stats.crowded.size(), 2u);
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
  EXPECT_EQ(stats.list_lengths, (std::map<std::uint64_t, std::uint64_t>{{1, 1}}));
}

}  // namespace
}  // namespace xv::format
