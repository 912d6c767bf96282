/*
 * Tests the dictd reader against fixture files, and against damaged copies written to a temporary
 * directory. It also tests the base-64 decoder, the search key, and DictText's chunked reads
 * compared with a plain copy of the same text. kSample lists the fixture's entries as read, in
 * index order. The damage tests check only the status kind and a fragment of the message, and the
 * truncation test accepts failure or success, provided success yields the full sample. One test
 * reads an installed system dictionary and is skipped when it is absent.
 */
#include "sources/formats/dictd.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/testing/test_support.h"
#include "sources/formats/dict_text.h"
#include "sources/formats/formats_test_util.h"

namespace xv::sources {
namespace {

namespace fs = std::filesystem;
using testing::Entries;
using testing::fixture;

// The entries written by testdata/make_fixtures.py, as they read.
const Entries kSample = {
    {"kot", "kot /kɔt/ | cat | tomcat"},
    {"pies", "dog | hound"},
    {"A & R man", "A & R man /a ɛr man/ <n> | dyrektor artystyczny"},
    {";", "; | średnik"},
    {"Łódź", "city in Poland"},
    {"zażółć", "gęślą jaźń | gęślą jaźń | gęślą jaźń | gęślą jaźń | gęślą jaźń | gęślą jaźń"},
};

TEST(Dictd, ReadsTheSampleInIndexOrderWithItsInfo) {
  Entries entries;
  DictInfo info;
  // The info names come without their 00-database- prefix, and only the sample's two such entries
  // are expected.
  ASSERT_TRUE(testing::read_entries(read_dictd, fixture("sample.index"), entries, &info));
  EXPECT_EQ(entries, kSample);
  const std::vector<std::pair<std::string, std::string>> expected_info = {
      {"short", "Sample Polish-English dictionary"}, {"url", "https://example.org/sample"}};
  EXPECT_EQ(info.items, expected_info);
}

TEST(Dictd, PlainDictWithTheHeadwordInAFourthColumn) {
  Entries entries;
  // A null info is allowed, and plain.index yields only the first three sample entries.
  ASSERT_TRUE(testing::read_entries(read_dictd, fixture("plain.index"), entries, nullptr));
  EXPECT_EQ(entries, Entries(kSample.begin(), kSample.begin() + 3));
}

TEST(Dictd, NumbersInItsBase64) {
  // "EtaH" is 4, 45, 26, 7 in base 64: 4·262144 + 45·4096 + 26·64 + 7 = 1234567.
  const std::pair<const char*, std::uint64_t> cases[] = {
      {"A", 0}, {"B", 1}, {"/", 63}, {"BA", 64}, {"EtaH", 1234567}, {"P//////////", UINT64_MAX}};
  for (const auto& [digits, value] : cases) EXPECT_EQ(decode_dictd_number(digits), value) << digits;
  // An empty string, a character outside the alphabet, and an eleventh digit that would pass 64
  // bits are all rejected.
  for (const char* bad : {"", "A=", "A B", "QAAAAAAAAAA", "-1"}) {
    EXPECT_FALSE(decode_dictd_number(bad)) << bad;
  }
}

TEST(Dictd, SearchKeys) {
  // Keys keep non-ASCII letters, lowered, and ";" reduces to nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"A & R man", "a r man"}, {";", ""},         {"Łódź", "łódź"},
      {"  a-  b ", "a b"},      {"a- /a/", "a a"}, {"ŻÓŁW 2", "żółw 2"}};
  for (const auto& [headword, key] : cases) EXPECT_EQ(dictd_search_key(headword), key) << headword;
}

class DictdFiles : public xv::testing::TempDirTest {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    xv::testing::write_file(path(name), bytes);
    return path(name).string();
  }
};

// Damaged indexes and texts: an error naming the file, never a crash.
TEST_F(DictdFiles, DamagedFilesFailCleanly) {
  const std::string dz = xv::testing::read_file(fixture("sample.dict.dz"));
  const std::string index = xv::testing::read_file(fixture("sample.index"));
  struct Case {
    const char* name;
    std::string index, dz;
    const char* message_part;
  };
  // "ZZZ" decodes to a length of 104025 bytes from offset 0. The damaged chunk's message depends
  // on how the overwritten bytes fail to inflate, so only the file name is expected there.
  const Case cases[] = {
      {"no tabs", "kot A b\n", dz, "line 1: not a dictd index line"},
      {"bad number", "kot\tA\t!\n", dz, "line 1: bad offset or length"},
      {"past the end", "kot\tA\tZZZ\n", dz, "past the end"},
      {"text not gzip", index, "plain text", "not a gzip or dictzip file"},
      {"text cut in its header", index, dz.substr(0, 12), "cut short"},
      {"text cut in its chunks", index, dz.substr(0, dz.size() - 60), "cut short"},
      {"a chunk damaged", index, dz.substr(0, 40) + std::string(40, 'x') + dz.substr(80),
       "d.dict.dz"},
  };
  // Each case overwrites the same two files, so the text is always found beside the index.
  for (const Case& c : cases) {
    write("d.index", c.index);
    write("d.dict.dz", c.dz);
    Entries entries;
    const Status status =
        testing::read_entries(read_dictd, path("d.index").string(), entries, nullptr);
    EXPECT_TRUE(status.is(StatusKind::bad_input)) << c.name;
    EXPECT_NE(status.message().find(c.message_part), std::string::npos)
        << c.name << ": " << status.message();
  }
}

TEST_F(DictdFiles, MissingFilesAreNamed) {
  Entries entries;
  Status status = testing::read_entries(read_dictd, path("none.index").string(), entries, nullptr);
  EXPECT_NE(status.message().find("none.index"), std::string::npos) << status.message();
  // A missing index fails on reading the file and keeps its error number; a missing text is
  // not_found and names both candidates.
  EXPECT_EQ(status.error_number(), ENOENT);
  write("only.index", "kot\tA\tB\n");
  status = testing::read_entries(read_dictd, path("only.index").string(), entries, nullptr);
  EXPECT_NE(status.message().find("only.dict.dz or "), std::string::npos) << status.message();
  EXPECT_TRUE(status.is(StatusKind::not_found));
}

TEST_F(DictdFiles, EveryCutOfTheCompressedTextFailsOrReadsTheSample) {
  const std::string dz = xv::testing::read_file(fixture("sample.dict.dz"));
  xv::testing::write_file(path("d.index"), xv::testing::read_file(fixture("sample.index")));
  // Every prefix of the compressed file is tried; success is allowed only within its last 8 bytes,
  // the CRC and length trailer that dictzip reading never touches.
  for (std::size_t size = 0; size < dz.size(); ++size) {
    write("d.dict.dz", dz.substr(0, size));
    Entries entries;
    const Status status =
        testing::read_entries(read_dictd, path("d.index").string(), entries, nullptr);
    // The gzip trailer (CRC, length) is not needed for random access.
    if (status) {
      EXPECT_GE(size, dz.size() - 8);
      EXPECT_EQ(entries, kSample);
    }
  }
}

TEST_F(DictdFiles, StopsAtTheCallersError) {
  Entries entries;
  int calls = 0;
  // The callback fails on its second call, and that status must come back unchanged, with no
  // further calls.
  const Status status = read_dictd(
      fixture("sample.index"),
      [&](Entry&&) { return ++calls == 2 ? Status::error("enough") : Status(); }, nullptr);
  EXPECT_EQ(status.message(), "enough");
  EXPECT_EQ(calls, 2);
}

TEST(DictText, ReadsEveryRangeOfTheChunkedText) {
  DictText dz, plain;
  ASSERT_TRUE(dz.open_file(fixture("sample.dict.dz")));
  std::string whole;
  ASSERT_TRUE(xv::sources::gunzip(xv::testing::read_file(fixture("sample.dict.dz")), "x", whole));
  ASSERT_TRUE(plain.open_bytes(whole, "plain", false));
  ASSERT_EQ(dz.size(), whole.size());
  std::string a, b;
  // Starts every 7 bytes with lengths from 0 to 100 give ranges that begin and end at many places
  // within chunks, and each is compared with both the gunzipped text and the plain reader.
  for (std::uint64_t at = 0; at <= whole.size(); at += 7) {
    for (std::uint64_t length : {0, 1, 39, 40, 41, 100}) {
      if (at + length > whole.size()) continue;
      ASSERT_TRUE(dz.read(at, length, a));
      ASSERT_TRUE(plain.read(at, length, b));
      ASSERT_EQ(a, whole.substr(at, length));
      ASSERT_EQ(b, a);
    }
  }
  // A byte past the end, and a length whose sum with the offset would overflow, must both fail.
  EXPECT_FALSE(dz.read(whole.size(), 1, a));
  EXPECT_FALSE(dz.read(1, UINT64_MAX, a));
}

// Debian's dict-freedict-pol-eng: every headword of the index is read, in
// its order, and its search key is the index's.
TEST(Dictd, FreedictPolishEnglish) {
  // Skipped when the package is not installed, so the suite passes without it.
  const std::string index_path = "/usr/share/dictd/freedict-pol-eng.index";
  if (!fs::exists(index_path)) GTEST_SKIP() << "dict-freedict-pol-eng is not installed";
  std::ifstream in(index_path);
  std::vector<std::string> keys;
  for (std::string line; std::getline(in, line);) {
    // rfind at position 0 is a prefix test, leaving out the same 00-database lines the reader
    // routes to info.
    if (line.rfind("00database", 0) != 0 && line.rfind("00-database-", 0) != 0) {
      keys.push_back(line.substr(0, line.find('\t')));
    }
  }
  Entries entries;
  DictInfo info;
  ASSERT_TRUE(testing::read_entries(read_dictd, index_path, entries, &info));
  ASSERT_EQ(entries.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Each headword read must reduce to the index's own key, which checks the headword recovery
    // against real data.
    EXPECT_EQ(dictd_search_key(entries[i].first), keys[i]) << i;
    EXPECT_FALSE(entries[i].first.empty()) << i;
    EXPECT_FALSE(entries[i].second.empty()) << entries[i].first;
  }
  std::set<std::string> names;
  for (const auto& [name, value] : info.items) names.insert(name);
  EXPECT_EQ(names.count("short"), 1u);
  EXPECT_EQ(names.count("info"), 1u);
}

}  // namespace
}  // namespace xv::sources
