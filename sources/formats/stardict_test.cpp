/*
 * Tests read_stardict against fixtures covering each field layout, index form and text form. It
 * also checks that the .ifo fields come back as info in file order. Copies of one fixture, each
 * changed in one way, must fail with the right Status kind and message before any entry reaches
 * the caller. StarDictFiles::copy writes each changed copy into a temporary directory, and replace
 * makes the single edits.
 */
#include "sources/formats/stardict.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/testing/test_support.h"
#include "sources/formats/formats_test_util.h"

namespace xv::sources {
namespace {

namespace fs = std::filesystem;
using testing::Entries;
using testing::fixture;

// The dictionaries written by testdata/make_fixtures.py, as they read.
TEST(StarDict, ReadsEachKindOfFixture) {
  struct Case {
    const char* ifo;
    Entries entries;
  };
  // Each case pairs a fixture with its entries in index order, each as headword and definition.
  const Case cases[] = {
      // sametypesequence=m, .idx, .dict.dz
      {"star_m.ifo", {{"kot", "cat | tomcat"}, {"pies", "dog"}, {"żółw", "tortoise"}}},
      // sametypesequence=h, .idx.gz, .dict
      {"star_h.ifo", {{"kot", "cat & tomcat | zool. <n>"}, {"dom", "house | home AB | a b"}}},
      // no sametypesequence (t, m, W; g, x), 64-bit offsets
      {"star_mixed.ifo", {{"kot", "[kɔt] | cat"}, {"pies", "dog | hound | pies | dog"}}},
  };
  for (const Case& c : cases) {
    Entries entries;
    const Status status = testing::read_entries(read_stardict, fixture(c.ifo), entries, nullptr);
    EXPECT_TRUE(status) << c.ifo << ": " << status.message();
    EXPECT_EQ(entries, c.entries) << c.ifo;
  }
}

TEST(StarDict, InfoIsTheIfoInItsOrder) {
  Entries entries;
  DictInfo info;
  // ASSERT ends the test when the read fails, since info would then be incomplete.
  ASSERT_TRUE(testing::read_entries(read_stardict, fixture("star_mixed.ifo"), entries, &info));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"version", "3.0.0"},
      {"bookname", "Sample mixed"},
      {"wordcount", "2"},
      {"idxfilesize", "33"},
      {"idxoffsetbits", "64"},
      {"author", "Test"},
      {"description", "Mixed types<br>64-bit offsets"}};
  // Keys come in file order, not sorted, and all of them are kept, including ones the reader never
  // uses.
  EXPECT_EQ(info.items, expected);
}

class StarDictFiles : public xv::testing::TempDirTest {
 protected:
  // A copy of star_m as s.ifo, s.idx, s.dict.dz, changed by `change`.
  std::string copy(
      const std::function<void(std::string& ifo, std::string& idx, std::string& dict)>& change) {
    // Every case starts from the star_m files, whose .ifo holds version=2.4.2, wordcount=3 and
    // idxfilesize=41, as the edits below expect.
    std::string ifo = xv::testing::read_file(fixture("star_m.ifo"));
    std::string idx = xv::testing::read_file(fixture("star_m.idx"));
    std::string dict = xv::testing::read_file(fixture("star_m.dict.dz"));
    change(ifo, idx, dict);
    xv::testing::write_file(path("s.ifo"), ifo);
    // An index that change has emptied is not written, so the read finds no .idx.
    if (!idx.empty()) xv::testing::write_file(path("s.idx"), idx);
    xv::testing::write_file(path("s.dict.dz"), dict);
    return path("s.ifo").string();
  }
};

// An ASSERT inside a void helper returns only from the helper; the test then goes on with the text
// unchanged and fails on its message check.
void replace(std::string& s, const std::string& from, const std::string& to) {
  const std::size_t at = s.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  s.replace(at, from.size(), to);
}

TEST_F(StarDictFiles, DamagedDictionariesFailCleanly) {
  using Change = std::function<void(std::string&, std::string&, std::string&)>;
  struct Case {
    const char* name;
    Change change;
    const char* message_part;
  };
  // Each case changes one thing, and message_part is text that this fault's check puts in its
  // message.
  const Case cases[] = {
      {"not an ifo", [](auto& ifo, auto&, auto&) { ifo = "hello\n"; },
       "s.ifo: not a StarDict .ifo file"},
      {"unknown version",
       [](auto& ifo, auto&, auto&) { replace(ifo, "version=2.4.2", "version=1.0"); },
       "unknown StarDict version '1.0'"},
      {"no wordcount", [](auto& ifo, auto&, auto&) { replace(ifo, "wordcount=3\n", ""); },
       "s.ifo: no wordcount"},
      {"bad wordcount", [](auto& ifo, auto&, auto&) { replace(ifo, "wordcount=3", "wordcount=x"); },
       "bad wordcount 'x'"},
      {"wrong wordcount",
       [](auto& ifo, auto&, auto&) { replace(ifo, "wordcount=3", "wordcount=4"); }, "3 words, but"},
      {"wrong idxfilesize",
       [](auto& ifo, auto&, auto&) { replace(ifo, "idxfilesize=41", "idxfilesize=40"); },
       "41 bytes, but"},
      {"64-bit offsets in 2.4.2", [](auto& ifo, auto&, auto&) { ifo += "idxoffsetbits=64\n"; },
       "idxoffsetbits=64 needs version 3.0.0"},
      {"bad offset bits", [](auto& ifo, auto&, auto&) { ifo += "idxoffsetbits=16\n"; },
       "bad idxoffsetbits '16'"},
      {"idx cut in a word",
       [](auto& ifo, auto& idx, auto&) {
         // Cutting 3 bytes from the last record and lowering idxfilesize to match gets past the
         // size check, so the walk reports the third word as cut short.
         idx.resize(idx.size() - 3);
         replace(ifo, "idxfilesize=41", "idxfilesize=38");
       },
       "s.idx: word 3 is cut short"},
      {"no idx", [](auto&, auto& idx, auto&) { idx.clear(); }, "cannot find the word index"},
      {"data past the text's end", [](auto&, auto& idx, auto&) { idx[idx.size() - 1] = '\x7f'; },
       "past the end"},
      {"text cut short", [](auto&, auto&, auto& dict) { dict.resize(dict.size() - 20); },
       "s.dict.dz: cut short"},
      {"fields not as the sequence says",
       [](auto& ifo, auto&, auto&) { replace(ifo, "sametypesequence=m", "sametypesequence=mm"); },
       "is not well formed"},
  };
  for (const Case& c : cases) {
    // Removes the s.idx left by the previous case, so a case that clears idx truly has no index.
    fs::remove(path("s.idx"));
    const std::string ifo = copy(c.change);
    Entries entries;
    const Status status = testing::read_entries(read_stardict, ifo, entries, nullptr);
    // Only the missing-index case is not_found; every other fault is bad_input.
    EXPECT_TRUE(status.is(c.message_part == std::string("cannot find the word index")
                              ? StatusKind::not_found
                              : StatusKind::bad_input))
        << c.name;
    EXPECT_NE(status.message().find(c.message_part), std::string::npos)
        << c.name << ": " << status.message();
    // Each fault must be found before any entry is delivered, so nothing is collected.
    EXPECT_TRUE(entries.empty()) << c.name;  // found before any entry went out
  }
}

}  // namespace
}  // namespace xv::sources
