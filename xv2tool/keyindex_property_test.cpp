// Properties of files written by the keyindex program, checked with the
// reader: over generated dictionaries (Polish and German letters, capitals,
// duplicates, spaces, digits, empty titles) every file is sound, every entry
// with key digits that is not a dropped duplicate is found by its own keys
// and nothing else is, and unpack gives the input back. Runs only where the
// keyindex program has been built ($XV_BIN_DIR/keyindex).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "common/testing/test_support.h"
#include "format/folding.h"
#include "format/key_index_verify.h"
#include "format/key_index_view.h"
#include "format/packed_record.h"
#include "format/test_index_builder.h"
#include "xv2tool/info.h"
#include "xv2tool/unpack.h"

namespace xv::xv2tool {
namespace {

namespace fs = std::filesystem;
using format::test::TestRecord;
using namespace format;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class KeyindexOutput : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    if (!fs::exists(keyindex_)) {
      GTEST_SKIP() << "the keyindex program is not built (" << keyindex_ << " missing)";
    }
  }

  // Packs the records, runs keyindex on them in the test's folder and returns the .xv2.
  std::string convert(const std::vector<TestRecord>& records, const std::string& label = "PROP") {
    packed_.clear();
    for (const TestRecord& r : records) encode_packed_record(packed_, r.title, r.text);
    std::ofstream(dir_ / "dict.xv1", std::ios::binary) << packed_;
    const testing::RunResult r = testing::run({keyindex_, label, "dict"}, dir_);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return read_all(dir_ / "dict.xv2");
  }

  const std::string keyindex_ = testing::program("keyindex");
  std::string packed_;
};

// Titles built from a small alphabet so that digit strings and folded titles
// collide often: Polish and German letters with their capitals, á é í ú and
// Á É Í Ú, a space, a hyphen, a digit.
std::string random_title(std::mt19937& random) {
  static const std::string letters =
      "aabcdeklmnoptzABKLOT"
      "\xb9\xa5\xe6\xc6\xea\xca\xb3\xa3\xf1\xd1\xf3\xd3\x9c\x8c\x9f\x8f\xbf\xaf"  // ąĄćĆęĘłŁńŃóÓśŚźŹżŻ
      "\xe4\xc4\xf6\xd6\xfc\xdc\xdf"                                              // äÄöÖüÜß
      "\xe1\xc1\xe9\xc9\xed\xfa";                                                 // áÁéÉíú
  const int kind = static_cast<int>(random() % 40);
  if (kind == 0) return "";
  std::string title;
  const std::size_t length = 1 + random() % 4;
  for (std::size_t i = 0; i < length; ++i) title.push_back(letters[random() % letters.size()]);
  if (kind == 1) title.insert(random() % (title.size() + 1), " ");
  if (kind == 2) title.insert(random() % (title.size() + 1), "7");
  if (kind == 3) title.insert(random() % (title.size() + 1), "-");
  return title;
}

std::string random_text(std::mt19937& random) {
  std::string text(random() % 30, '\0');
  for (char& c : text) c = static_cast<char>(1 + random() % 255);
  return text;
}

// Which records the trie must hold, by the rules of the collision chains:
// entries with the same digit string stay in record order; from the third on,
// an entry whose folded title is already in the chain is dropped.
struct Expected {
  std::map<std::string, std::vector<std::uint32_t>> by_digits;  // kept entries
  std::uint64_t without_digits = 0;
  std::uint64_t dropped = 0;
};

Expected expected_trie(const std::vector<TestRecord>& records) {
  Expected e;
  std::map<std::string, std::vector<std::string>> words;
  for (std::uint32_t r = 0; r < records.size(); ++r) {
    const std::string word = format::folded(records[r].title);
    const auto digits = format::key_digits(word);
    if (!digits) {
      ++e.without_digits;
      continue;
    }
    auto& chain = words[*digits];
    if (chain.size() >= 2 && std::find(chain.begin(), chain.end(), word) != chain.end()) {
      ++e.dropped;
      continue;
    }
    chain.push_back(word);
    e.by_digits[*digits].push_back(r);
  }
  return e;
}

std::vector<std::uint32_t> numbers(const Candidates& result) {
  EXPECT_TRUE(result.damage.empty());
  std::vector<std::uint32_t> out;
  for (const IndexRecord& r : result.entries) out.push_back(r.record_number);
  return out;
}

std::string report_text(const VerifyReport& report) {
  std::string out;
  for (const Problem& p : report.problems) {
    out += "offset " + std::to_string(p.offset) + ": " + p.message + "\n";
  }
  return out;
}

// Returns the facts of the file, for the coverage check of the generator.
IndexInfo check_file(const std::string& bytes, const std::vector<TestRecord>& records,
                     const std::string& packed) {
  const KeyIndexView reader(bytes);
  const VerifyReport report = verify(reader);
  EXPECT_TRUE(report.sound()) << report_text(report);

  const Expected e = expected_trie(records);
  for (const auto& [digits, kept] : e.by_digits) {
    EXPECT_EQ(numbers(find_exact(reader, digits)), kept)
        << "keys " << format::keys_from_digits(digits);
  }
  // Prefix search: sorted by digit string, then record order.
  for (const std::string& prefix : {std::string(), std::string("\x01"), std::string("\x05\x02")}) {
    std::vector<std::uint32_t> want;
    for (const auto& [digits, kept] : e.by_digits) {
      if (digits.starts_with(prefix)) want.insert(want.end(), kept.begin(), kept.end());
    }
    EXPECT_EQ(numbers(find_prefix(reader, prefix)), want)
        << "prefix " << format::keys_from_digits(prefix);
  }

  const IndexInfo info = gather_info(reader);
  EXPECT_EQ(info.header.record_count, records.size());
  EXPECT_EQ(info.stats.without_key_digits, e.without_digits);
  EXPECT_EQ(info.stats.not_in_trie, e.dropped);

  std::string back;
  EXPECT_FALSE(unpack(reader, [&](std::string_view t, std::string_view x) {
    encode_packed_record(back, t, x);
    return true;
  }));
  EXPECT_TRUE(back == packed) << "unpack differs from the input";
  return info;
}

TEST_F(KeyindexOutput, GeneratedDictionariesAreSoundAndFoundByTheirKeys) {
  std::mt19937 random(20240611);
  KeyIndexStatistics seen;  // the largest of each count over all rounds
  for (int round = 0; round < 25; ++round) {
    std::vector<TestRecord> records(round == 0 ? 0 : 1 + random() % 600);
    for (TestRecord& r : records) {
      r.title = random_title(random);
      r.text = random_text(random);
    }
    // Exact duplicates, some in a row.
    for (std::size_t i = 1; i < records.size(); i += 7) records[i].title = records[i - 1].title;
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(records.size()) +
                 " records");
    const std::string bytes = convert(records);
    const IndexInfo info = check_file(bytes, records, packed_);
    seen.not_in_trie = std::max(seen.not_in_trie, info.stats.not_in_trie);
    seen.without_key_digits = std::max(seen.without_key_digits, info.stats.without_key_digits);
    seen.longest_chain = std::max(seen.longest_chain, info.stats.longest_chain);
  }
  // The generator reaches what it is meant to: dropped duplicates, entries
  // without key digits and chains of more than one collision level.
  EXPECT_GT(seen.not_in_trie, 0u);
  EXPECT_GT(seen.without_key_digits, 0u);
  EXPECT_GT(seen.longest_chain, 9u);
}

TEST_F(KeyindexOutput, WorkedExamplesMatchTheHandBuiltFiles) {
  struct Case {
    std::vector<TestRecord> records;
    std::vector<format::test::TestNode> nodes;
  } cases[] = {
      {format::test::two_records(), format::test::two_records_nodes()},
      {format::test::seven_records(), format::test::seven_records_nodes()},
      {format::test::three_letter_titles(10), format::test::three_letter_nodes(10)},
      {format::test::three_letter_titles(18), format::test::three_letter_nodes(18)},
  };
  for (const Case& c : cases) {
    const std::string bytes = convert(c.records, "PL");
    std::string expected = format::test::build_index(c.records, c.nodes, "PL");
    ASSERT_EQ(bytes.size(), expected.size());
    // The contact link is a build setting of keyindex: take it from its file.
    expected.replace(32, 32, bytes.substr(32, 32));
    EXPECT_TRUE(bytes == expected) << "keyindex output differs from the worked example with "
                                   << c.records.size() << " records";
  }
}

// A label typed in a UTF-8 terminal is stored in Windows-1250 and shown by
// `xv2tool info` as typed: in a UTF-8 terminal as UTF-8, in an ISO 8859-2
// one in that character set.
TEST_F(KeyindexOutput, Utf8LabelsRoundTrip) {
  const std::string bytes = convert(format::test::two_records(), "ŁÓDŹ-PL");
  ASSERT_GT(bytes.size(), 20u);
  EXPECT_EQ(std::string(bytes.c_str() + 4), "\xA3\xD3\x44\x8F-PL");
  const std::string info = format_info(gather_info(KeyIndexView(bytes)), "UTF-8");
  EXPECT_EQ(info.substr(0, info.find('\n')), "label:                       ŁÓDŹ-PL");
  const std::string latin2 = format_info(gather_info(KeyIndexView(bytes)), "ISO-8859-2");
  EXPECT_EQ(latin2.substr(0, latin2.find('\n')),
            "label:                       \xA3\xD3\x44\xAC-PL");
}

TEST_F(KeyindexOutput, LargeFilesUseRecordNumbers) {
  std::mt19937 random(8);
  std::vector<TestRecord> records;
  std::uint64_t size = 0;
  while (size < 8'500'000) {
    TestRecord r{random_title(random), std::string(60000 + random() % 5535, 'x')};
    size += 7 + r.title.size() + r.text.size() + 4 + 27;
    records.push_back(std::move(r));
  }
  records.push_back({std::string(255, 'a'), std::string(65535, 'z')});
  const std::string bytes = convert(records);
  ASSERT_GT(bytes.size(), 0x7FFFFFu);
  EXPECT_EQ(format::KeyIndexView(bytes).header().index_mode, 2u);
  check_file(bytes, records, packed_);
}

}  // namespace
}  // namespace xv::xv2tool
