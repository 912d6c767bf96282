#include "format/key_index_view.h"

#include <gtest/gtest.h>

#include "format/folding.h"
#include "format/test_index_builder.h"

namespace xv::format {
namespace {

using namespace test;

std::vector<std::uint32_t> numbers(const Candidates& result) {
  EXPECT_TRUE(result.damage.empty()) << result.damage.front().message;
  std::vector<std::uint32_t> out;
  for (const IndexRecord& r : result.entries) out.push_back(r.record_number);
  return out;
}

std::string digits(const char* keys) { return *digits_from_keys(keys); }

using V = std::vector<std::uint32_t>;

TEST(Lookup, SevenRecordTrieExactAndPrefix) {
  const std::string bytes = build_index(seven_records(), seven_records_nodes());
  const KeyIndexView view(bytes);
  struct Case {
    const char* keys;
    bool prefix;
    V expected;
  } cases[] = {
      {"252", false, {0}},     // ala: a leaf in node 2's slot 1
      {"253", false, {1, 2}},  // ale, alf: the collision chain in node 4
      {"568", false, {5, 6}},  // kot twice, in record order
      {"25", false, {}},       // no entry ends at node 1
      {"2523", false, {}},     // the leaf ala has no fourth digit
      {"2", false, {}},
      {"25", true, {0, 1, 2}},  // 252 before 253
      {"2", true, {0, 1, 2}},
      {"5", true, {5, 6}},
      {"", true, {0, 1, 2, 5, 6}},  // everything in the trie; 3 and 4 were dropped
      {"", false, {}},              // no empty title
      {"9", true, {}},
      {"2535", true, {}},
  };
  for (const Case& c : cases) {
    const std::string d = digits(c.keys);
    EXPECT_EQ(numbers(c.prefix ? find_prefix(view, d) : find_exact(view, d)), c.expected)
        << "keys '" << c.keys << "' prefix " << c.prefix;
    if (!c.prefix) continue;
    // Cut at any limit, the list is the first entries and the count is all of them.
    for (std::size_t limit = 0; limit <= c.expected.size(); ++limit) {
      const Candidates cut = find_prefix(view, d, limit, /*count_all=*/true);
      EXPECT_EQ(numbers(cut), V(c.expected.begin(), c.expected.begin() + limit))
          << "keys '" << c.keys << "' limit " << limit;
      EXPECT_EQ(cut.total, c.expected.size()) << "keys '" << c.keys << "' limit " << limit;
      EXPECT_EQ(cut.more, limit < c.expected.size()) << "keys '" << c.keys << "' limit " << limit;
    }
  }
}

TEST(Lookup, LeafMetOnTheWayIsOnlyACandidate) {
  // One entry "kot" sits in root slot 4 with its further digits unstated by the path.
  const std::string bytes = build_index({{"kot", "cat"}}, {{{4, rec(0)}}});
  const KeyIndexView view(bytes);
  EXPECT_EQ(numbers(find_exact(view, digits("568"))), V{0});
  EXPECT_EQ(numbers(find_exact(view, digits("56"))), V{});
  EXPECT_EQ(numbers(find_exact(view, digits("5689"))), V{});
  EXPECT_EQ(numbers(find_prefix(view, digits("56"))), V{0});
  EXPECT_EQ(numbers(find_prefix(view, digits("57"))), V{});
}

TEST(Lookup, CollisionChainsAcrossLevelsKeepRecordOrder) {
  for (const std::size_t count : {10u, 18u}) {
    const std::string bytes = build_index(three_letter_titles(count), three_letter_nodes(count));
    const KeyIndexView view(bytes);
    V all(count);
    for (std::uint32_t i = 0; i < count; ++i) all[i] = i;
    EXPECT_EQ(numbers(find_exact(view, digits("222"))), all) << count;
    EXPECT_EQ(numbers(find_prefix(view, digits("2"))), all) << count;
    EXPECT_EQ(numbers(find_exact(view, digits("22"))), V{}) << count;
  }
}

TEST(Lookup, PrefixOrderIsByDigitStringThenRecord) {
  // Root: slot 0 the empty title (record 3); slot 1 a node holding "b" (1)
  // in slot 0, a chain "ad"/"be" (2 then 0) under slot 2; root slot 2: "d".
  const std::vector<TestRecord> records = {{"be", ""}, {"b", ""}, {"ad", ""}, {"", ""}, {"d", ""}};
  const std::vector<TestNode> nodes = {
      {{0, rec(3)}, {1, node(1)}, {2, rec(4)}},
      {{0, rec(1)}, {2, node(2)}},
      {{0, node(3)}},
      {{0, rec(0)}, {1, rec(2)}},
  };
  const std::string bytes = build_index(records, nodes);
  const KeyIndexView view(bytes);
  EXPECT_EQ(numbers(find_prefix(view, "")), (V{3, 1, 0, 2, 4}));
  EXPECT_EQ(numbers(find_exact(view, "")), V{3});
}

TEST(Lookup, EmptyNodeTableFindsNothing) {
  const std::string bytes = build_index({{"ala", "x"}}, {});
  const KeyIndexView view(bytes);
  EXPECT_EQ(numbers(find_prefix(view, "")), V{});
  EXPECT_EQ(numbers(find_exact(view, digits("252"))), V{});
}

TEST(Lookup, StopsAtLinksThatDoNotRiseAndReportsThem) {
  // Node 1's slot 1 links back to node 1; node 0 links to node 1 twice.
  const std::string bytes =
      build_index({{"ab", ""}}, {{{1, node(1)}, {2, node(1)}}, {{1, node(1)}, {2, rec(0)}}});
  const KeyIndexView view(bytes);
  const Candidates exact = find_exact(view, digits("2222"));
  EXPECT_TRUE(exact.entries.empty());
  ASSERT_EQ(exact.damage.size(), 1u);
  EXPECT_EQ(exact.damage[0].offset, 76u + 27 + 3);
  const Candidates prefix = find_prefix(view, "");
  EXPECT_EQ(prefix.entries.size(), 1u);
  EXPECT_EQ(prefix.damage.size(), 2u);
}

}  // namespace
}  // namespace xv::format
