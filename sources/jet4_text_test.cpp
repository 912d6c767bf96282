// The Jet 4 text conversion made without iconv gives what libmdb's own
// conversion gives, for every text it takes on.
#include "sources/jet4_text.h"

#include <mdbtools.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sources/testdata/fixture_path.h"

namespace xv::sources {
namespace {

TEST(Jet4Text, GivesWhatLibmdbGivesForTheTextsItTakes) {
  MdbHandle* mdb = mdb_open(access_fixture("dictionary.mdb").c_str(), MDB_NOFLAGS);
  ASSERT_NE(mdb, nullptr);
  ASSERT_EQ(mdb->f->jet_version, MDB_VER_JET4);
  // Pieces of stored text: compression switches, one-byte characters,
  // UCS-2 code units (Polish letters, a low byte of 0, a surrogate, U+0000,
  // a run of ASCII ones).
  const std::vector<std::string> pieces = {std::string(1, '\0'),
                                           "a",
                                           "Zebra ",
                                           "0123456789abcdefghi",
                                           std::string("a\0b\0c\0d\0e\0f\0g\0h\0i\0", 18),
                                           std::string("a\0b\0c\0d\0e\0f\0g\0h\0i\0", 18),
                                           "\xB1",
                                           "\xFF",
                                           "\x05\x01",
                                           "\x42\x01",
                                           std::string("\x00\x01", 2),
                                           "\x3D\xD8",
                                           std::string("\0\0", 2),
                                           "\xAC\x20"};
  std::mt19937 random(4);
  int taken = 0;
  for (int round = 0; round < 5000; ++round) {
    std::string stored = random() % 4 != 0 ? "\xFF\xFE" : "";
    const int count = static_cast<int>(random() % 16);
    for (int k = 0; k < count; ++k) stored += pieces[random() % pieces.size()];
    std::string ours = "kept";
    if (!jet4_text_to_utf8(reinterpret_cast<const unsigned char*>(stored.data()), stored.size(),
                           ours)) {
      EXPECT_EQ(ours, "kept");
      continue;
    }
    ++taken;
    std::vector<char> theirs(2 * stored.size() + 16);
    mdb_unicode2ascii(mdb, stored.data(), stored.size(), theirs.data(), theirs.size());
    ASSERT_EQ(ours, "kept" + std::string(theirs.data())) << round;
  }
  EXPECT_GT(taken, 1000);
  mdb_close(mdb);
}

}  // namespace
}  // namespace xv::sources
