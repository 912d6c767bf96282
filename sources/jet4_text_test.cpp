// The Jet 4 text conversion made without iconv gives what libmdb's own
// conversion gives, for every text it takes on.
#include "sources/jet4_text.h"

#include <mdbtools.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/cp1250.h"
#include "sources/testdata/fixture_path.h"

namespace xv::sources {
namespace {

// Random stored texts of pieces: compression switches, one-byte characters,
// UCS-2 code units (Polish letters, a low byte of 0, a surrogate, U+0000,
// a run of ASCII ones, a character outside Windows-1250); three in four
// with the compression mark.
std::vector<std::string> random_stored_texts() {
  const std::vector<std::string> pieces = {std::string(1, '\0'),
                                           "a",
                                           "Zebra ",
                                           "0123456789abcdefghi",
                                           std::string("a\0b\0c\0d\0e\0f\0g\0h\0i\0", 18),
                                           "\xB1",
                                           "\xFF",
                                           "\x05\x01",
                                           "\x42\x01",
                                           "\x2D\x4E",
                                           std::string("\x00\x01", 2),
                                           "\x3D\xD8",
                                           std::string("\0\0", 2),
                                           "\xAC\x20"};
  std::mt19937 random(4);
  std::vector<std::string> texts;
  for (int round = 0; round < 5000; ++round) {
    std::string stored = random() % 4 != 0 ? "\xFF\xFE" : "";
    const int count = static_cast<int>(random() % 16);
    for (int k = 0; k < count; ++k) stored += pieces[random() % pieces.size()];
    texts.push_back(stored);
  }
  return texts;
}

const unsigned char* bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

TEST(Jet4Text, GivesWhatLibmdbGivesForTheTextsItTakes) {
  MdbHandle* mdb = mdb_open(access_fixture("dictionary.mdb").c_str(), MDB_NOFLAGS);
  ASSERT_NE(mdb, nullptr);
  ASSERT_EQ(mdb->f->jet_version, MDB_VER_JET4);
  int taken = 0;
  for (const std::string& stored : random_stored_texts()) {
    std::string ours = "kept";
    if (!jet4_text_to_utf8(bytes(stored), stored.size(), ours)) {
      EXPECT_EQ(ours, "kept");
      continue;
    }
    ++taken;
    std::vector<char> theirs(2 * stored.size() + 16);
    mdb_unicode2ascii(mdb, stored.data(), stored.size(), theirs.data(), theirs.size());
    ASSERT_EQ(ours, "kept" + std::string(theirs.data())) << taken;
  }
  EXPECT_GT(taken, 1000);
  mdb_close(mdb);
}

// The check and the direct conversion to Windows-1250 agree with the
// conversion to UTF-8 and utf8_to_cp1250 after it: the same texts taken,
// the same characters, bytes and substitutions.
TEST(Jet4Text, ConvertsToWindows1250AsThroughUtf8) {
  for (const std::string& stored : random_stored_texts()) {
    std::string utf8;
    std::size_t utf8_characters = 0;
    const bool taken = jet4_text_to_utf8(bytes(stored), stored.size(), utf8, &utf8_characters);
    std::size_t characters = 0;
    ASSERT_EQ(jet4_text_is_plain(bytes(stored), stored.size(), characters), taken);
    if (!taken) continue;
    std::string expected = "kept";
    const Utf8ToCp1250Result through = utf8_to_cp1250(utf8, expected);
    EXPECT_EQ(characters, through.characters);
    EXPECT_EQ(utf8_characters, through.characters);
    std::string direct = "kept";
    EXPECT_EQ(jet4_text_to_cp1250(bytes(stored), stored.size(), direct), through.substitutions);
    ASSERT_EQ(direct, expected);
  }
}

}  // namespace
}  // namespace xv::sources
