#include "format/key_index_verify.h"

#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "format/key_index.h"
#include "format/key_index_stats.h"
#include "format/key_index_view.h"
#include "format/test_index_builder.h"

namespace xv::format {
namespace {

using namespace test;

std::string describe(const VerifyReport& report) {
  std::string out;
  for (const Problem& p : report.problems) {
    out += "  offset " + std::to_string(p.offset) + ": " + p.message + "\n";
  }
  return out;
}

TEST(Verify, TheWorkedExamplesAreSound) {
  const std::string files[] = {
      build_index(two_records(), two_records_nodes()),
      build_index(seven_records(), seven_records_nodes()),
      build_index(three_letter_titles(10), three_letter_nodes(10)),
      build_index(three_letter_titles(18), three_letter_nodes(18)),
      build_index({}, {}),                                      // no records: the bare header
      build_index({{"a b", "x"}, {"1", ""}}, {{{0, rec(1)}}}),  // no key digits; empty folded title
  };
  for (std::size_t i = 0; i < std::size(files); ++i) {
    const VerifyReport report = verify(KeyIndexView(files[i]));
    EXPECT_TRUE(report.sound()) << "file " << i << ":\n" << describe(report);
  }
}

// Writes a little-endian value into a copy of the file.
void put(std::string& bytes, std::size_t at, std::uint32_t value, unsigned width) {
  for (unsigned i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

constexpr std::size_t slot_at(std::uint32_t node, unsigned slot) {
  return 76 + 27 * node + 3 * slot;
}

TEST(Verify, RejectsEachBrokenRuleWithItsMessageAndOffset) {
  const std::string two = build_index(two_records(), two_records_nodes());
  const std::string seven = build_index(seven_records(), seven_records_nodes());
  const std::string chain18 = build_index(three_letter_titles(18), three_letter_nodes(18));
  // Two records with equal titles: both belong in the trie (a chain's first
  // two entries are never compared), but only the first is.
  const std::string equal_pair = build_index({{"alf", "a"}, {"alf", "b"}}, {{{1, rec(0)}}});
  // Seven-record file: 9 nodes, offset table at 319, records at 347.
  const std::size_t seven_records_at = 76 + 27 * 9 + 4 * 7;
  const std::size_t chain18_records_at = 76 + 27 * 7 + 4 * 18;

  struct Case {
    const char* name;
    const std::string* base;
    std::function<void(std::string&)> corrupt;
    std::uint64_t offset;
    const char* message;
  } cases[] = {
      {"fixed 44", &two, [](std::string& b) { put(b, 20, 45, 4); }, 20,
       "the fixed word is 45, not 44"},
      {"fixed 666", &two, [](std::string& b) { put(b, 28, 665, 4); }, 28,
       "the fixed word is 665, not 666"},
      {"unknown mode", &two, [](std::string& b) { put(b, 0, 3, 4); }, 0,
       "index mode 3 is not 1 or 2"},
      {"mode 2 in a small file", &two, [](std::string& b) { put(b, 0, 2, 4); }, 0,
       "files under 8 MiB use index mode 1"},
      {"label without NUL", &two, [](std::string& b) { b.replace(4, 16, 16, 'L'); }, 4,
       "the label has no terminating NUL"},
      {"label tail", &two, [](std::string& b) { b[10] = 'x'; }, 10,
       "the label field has a non-zero byte after its NUL"},
      {"contact link", &two, [](std::string& b) { b[40] = 'x'; }, 32,
       "is not \"sms://+\" followed by digits"},
      {"node table offset", &two, [](std::string& b) { put(b, 68, 77, 4); }, 68,
       "the node table offset is 77, not 76"},
      {"offset table offset", &two, [](std::string& b) { put(b, 72, 131, 4); }, 72,
       "is not 76 + 27 x N"},
      {"record area offset", &two, [](std::string& b) { put(b, 64, 139, 4); }, 64,
       "the record area offset 139 is not the offset table offset + 4 x the record count (138)"},
      {"record count", &two, [](std::string& b) { put(b, 24, 3, 4); }, 64,
       "is not the offset table offset + 4 x the record count (142)"},
      {"trailing byte", &two, [](std::string& b) { b.push_back('\0'); }, 162,
       "extra bytes (1) follow the last index record"},
      {"truncated", &two, [](std::string& b) { b.pop_back(); }, 150,
       "index record 1 runs past the end of the file"},
      {"offset table entry", &two, [](std::string& b) { put(b, 134, 151, 4); }, 134,
       "offset table entry 1 is 151, but index record 1 starts at 150"},
      {"record number", &two, [](std::string& b) { put(b, 153, 7, 4); }, 153,
       "index record 1 holds the record number 7"},
      {"NUL in a title", &two, [](std::string& b) { b[140] = '\0'; }, 139,
       "the title of index record 0 holds a NUL byte"},
      {"link to itself", &two, [](std::string& b) { put(b, slot_at(1, 4), 2, 3); }, slot_at(1, 4),
       "slot 4 of node 1 links to node 1, not to a higher node number"},
      {"link beyond the table", &two, [](std::string& b) { put(b, slot_at(0, 5), 4, 3); },
       slot_at(0, 5), "slot 5 of node 0 links to node 2, beyond the last node 1"},
      {"node not linked", &two, [](std::string& b) { put(b, slot_at(0, 1), 0, 3); }, slot_at(1, 0),
       "node 1 is not linked from any node"},
      {"node linked twice", &seven, [](std::string& b) { put(b, slot_at(0, 7), 2 * 2, 3); },
       slot_at(2, 0), "node 2 is linked from 2 slots, not exactly one"},
      {"leaf value not a record", &two,
       [](std::string& b) { put(b, slot_at(1, 2), 2 * 139 + 1, 3); }, slot_at(1, 2),
       "the leaf value 139 in slot 2 of node 1 is not the offset of an index record"},
      {"record in two leaves", &two, [](std::string& b) { put(b, slot_at(1, 3), 2 * 138 + 1, 3); },
       slot_at(1, 3), "record 0 is in more than one leaf"},
      {"leaf in the wrong slot", &two,
       [](std::string& b) {
         put(b, slot_at(1, 2), 2 * 150 + 1, 3);
         put(b, slot_at(1, 3), 2 * 138 + 1, 3);
       },
       slot_at(1, 2), "record 1 in slot 2 of node 1 has the keys 24, which do not begin with 23"},
      {"trie node with one entry", &two, [](std::string& b) { put(b, slot_at(1, 3), 0, 3); },
       slot_at(1, 0), "trie node 1 holds fewer than two entries"},
      {"leaf without key digits", &seven, [&](std::string& b) { b[seven_records_at + 2] = '.'; },
       slot_at(2, 1), "record 0 in slot 1 of node 2 has no key digits"},
      {"chain entry with other keys", &seven,
       [&](std::string& b) { b[seven_records_at + 6 * 12 + 3] = 'x'; },  // kot -> kox
       slot_at(8, 1),
       "record 6 in slot 1 of node 8 has the keys 569, not the keys 568 of its chain"},
      {"gap in a chain", &seven,
       [](std::string& b) {
         b.replace(slot_at(8, 2), 3, b.substr(slot_at(8, 1), 3));
         b.replace(slot_at(8, 1), 3, std::string(3, '\0'));
       },
       slot_at(8, 2), "slot 2 of node 8 follows an empty slot of its collision node"},
      {"chain out of record order", &seven,
       [](std::string& b) {
         const std::string s0 = b.substr(slot_at(4, 0), 3);
         b.replace(slot_at(4, 0), 3, b.substr(slot_at(4, 1), 3));
         b.replace(slot_at(4, 1), 3, s0);
       },
       slot_at(4, 1), "record 1 in slot 1 of node 4 comes after record 2 in its collision chain"},
      {"link inside a chain", &chain18,
       [](std::string& b) {
         const std::string s8 = b.substr(slot_at(4, 8), 3);
         b.replace(slot_at(4, 8), 3, b.substr(slot_at(4, 7), 3));
         b.replace(slot_at(4, 7), 3, s8);
       },
       slot_at(4, 7), "slot 7 of collision node 4 holds a link; only slot 8 may"},
      {"repeated folded title", &chain18,
       [&](std::string& b) { b[chain18_records_at + 2 * 16 + 3] = 'a'; },  // aac -> aaa
       slot_at(4, 2), "record 2 in slot 2 of node 4 repeats the folded title of record 0"},
      {"dropped record that is no duplicate", &seven,
       [&](std::string& b) { b[seven_records_at + 3 * 12 + 3] = 'g'; },  // alf -> alg
       seven_records_at + 3 * 12,
       "record 3 has the keys 254 but no leaf, and no earlier entry with its folded title"},
      {"second of two equal titles left out", &equal_pair, [](std::string&) {},
       kHeaderSize + kNodeSize + 2 * 4 + (kIndexRecordFixedSize + 3 + 1),
       "record 1 has the keys 253 but no leaf; an equal folded title drops an entry only from "
       "the third"},
  };
  for (const Case& c : cases) {
    std::string bytes = *c.base;
    c.corrupt(bytes);
    const VerifyReport report = verify(KeyIndexView(bytes));
    bool found = false;
    for (const Problem& p : report.problems) {
      found = found || (p.offset == c.offset && p.message.find(c.message) != std::string::npos);
    }
    EXPECT_TRUE(found) << c.name << ": expected at offset " << c.offset << ": " << c.message
                       << "\ngot:\n"
                       << describe(report);
  }
}

TEST(Verify, FileShorterThanTheHeader) {
  const VerifyReport report = verify(KeyIndexView(std::string(75, '\0')));
  ASSERT_EQ(report.total, 1u);
  EXPECT_EQ(report.problems[0].offset, 0u);
  EXPECT_EQ(report.problems[0].message,
            "the file is 75 bytes long, shorter than the 76-byte header");
}

TEST(Verify, KeepsOnlyTheFirstProblemsButCountsAll) {
  std::string bytes = build_index(three_letter_titles(18), three_letter_nodes(18));
  for (std::size_t i = 76 + 27 * 4; i < 76 + 27 * 7; ++i) bytes[i] = '\x03';
  const VerifyReport report = verify(KeyIndexView(bytes), 3);
  EXPECT_EQ(report.problems.size(), 3u);
  EXPECT_GT(report.total, 3u);
}

// Random damage to the worked examples: every view of the file must stay
// inside it and end (ASan and UBSan builds make any slip fatal), and verify
// must notice every change that lookup can see.
TEST(Verify, SurvivesRandomDamage) {
  const std::string bases[] = {
      build_index(seven_records(), seven_records_nodes()),
      build_index(three_letter_titles(18), three_letter_nodes(18)),
      build_index(two_records(), two_records_nodes(), "PL", 2),
  };
  std::mt19937 random(6);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = bases[round % std::size(bases)];
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
      const std::size_t at = random() % bytes.size();
      switch (random() % 4) {
        case 0:
          bytes[at] = static_cast<char>(random());
          break;
        case 1:
          bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
          break;
        case 2:
          bytes.resize(at);
          break;
        default:
          bytes[at] = static_cast<char>(random() % 20);
          break;
      }
      if (bytes.empty()) break;
    }
    const KeyIndexView view(bytes);
    const VerifyReport report = verify(view);
    const KeyIndexStatistics stats = gather_statistics(view, {true, 10, 100});
    EXPECT_LE(stats.unreachable.size(), 100u);
    const Candidates all = find_prefix(view, "");
    for (std::uint32_t r = 0; r < std::min<std::uint32_t>(view.record_count(), 100000); ++r) {
      (void)view.record(r);
    }
    if (report.sound()) {
      EXPECT_TRUE(all.damage.empty()) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace xv::format
