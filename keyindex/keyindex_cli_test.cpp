// The keyindex program as users run it: arguments, exit status, messages,
// and what is left on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "common/testing/test_support.h"
#include "format/packed_record.h"

namespace xv::keyindex {
namespace {

using xv::testing::read_file;
using xv::testing::run;
using xv::testing::write_file;

class KeyindexCli : public xv::testing::TempDirTest {
 protected:
  xv::testing::RunResult keyindex(std::vector<std::string> args, long file_size_limit = 0) {
    args.insert(args.begin(), xv::testing::program("keyindex"));
    return run(args, dir_, file_size_limit);
  }
  void dictionary(const std::string& name, const std::string& title = "kot") {
    std::string bytes;
    encode_packed_record(bytes, title, "cat");
    encode_packed_record(bytes, "pies", "dog");
    write_file(path(name), bytes);
  }
};

TEST_F(KeyindexCli, WithoutArgumentsPrintsNothingAndExitsOne) {
  const auto r = keyindex({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_TRUE(entries().empty());
}

TEST_F(KeyindexCli, OnePairConvertsAndLeavesNoStagingFile) {
  dictionary("words.xv1");
  write_file(path("tmp.xxx"), "left over from an earlier run");
  const auto r = keyindex({"PL", "words.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Converting...\n0 1\r1 1\r");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(entries(), (std::vector<std::string>{"words.xv1", "words.xv2"}));
}

// --no-sync changes only how the file reaches the disk; "--" ends the
// options, so a label may start with "--".
TEST_F(KeyindexCli, NoSyncWritesTheSameFile) {
  dictionary("words.xv1");
  ASSERT_EQ(keyindex({"PL", "words"}).status, 0);
  const std::string synced = read_file(path("words.xv2"));
  const auto r = keyindex({"--no-sync", "PL", "words"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Converting...\n0 1\r1 1\r");
  EXPECT_EQ(read_file(path("words.xv2")), synced);
  EXPECT_EQ(keyindex({"--no-sync"}).status, 1);

  ASSERT_EQ(keyindex({"--no-sync", "--", "--no-sync", "words"}).status, 0);
  EXPECT_EQ(read_file(path("words.xv2")).substr(4, 9), std::string("--no-sync"));
  EXPECT_EQ(entries(), (std::vector<std::string>{"words.xv1", "words.xv2"}));
}

TEST_F(KeyindexCli, PairsAreIndependent) {
  dictionary("a.xv1", "kot");
  dictionary("b.xv1", "ala");
  ASSERT_EQ(keyindex({"A", "a", "B", "b"}).status, 0);
  const std::string a = read_file(path("a.xv2")), b = read_file(path("b.xv2"));
  ASSERT_EQ(keyindex({"B", "b"}).status, 0);
  ASSERT_EQ(keyindex({"A", "a"}).status, 0);
  EXPECT_EQ(read_file(path("a.xv2")), a);
  EXPECT_EQ(read_file(path("b.xv2")), b);
}

TEST_F(KeyindexCli, BaseNamesCutInTheFileNameOnly) {
  std::filesystem::create_directories(path("my.dicts"));
  dictionary("my.dicts/words.xv1");
  ASSERT_EQ(keyindex({"L", "my.dicts/words.v2.xv1"}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(path("my.dicts/words.xv2")));
  dictionary("words.xv1");
  ASSERT_EQ(keyindex({"L", "./words"}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(path("words.xv2")));
}

// A pair that cannot be converted is reported, and the other pairs are
// converted all the same; stdout shows which pairs were read.
TEST_F(KeyindexCli, ProblemsAreReportedAndTheOtherPairsStillConverted) {
  dictionary("good.xv1");
  dictionary("taken.xv1");
  std::filesystem::create_directories(path("taken.xv2/child"));
  const std::string good = "Converting...\n0 1\r1 1\r";
  struct Case {
    std::vector<std::string> args;
    std::string message;
    std::string out;
  } cases[] = {
      {{"a-label-of-16-by", "good", "L", "good"},
       "keyindex: dictionary label \"a-label-of-16-by\" is 16 bytes long; at most 15 bytes fit the "
       "header\n",
       good},
      {{"L", "missing", "L", "good"},
       "keyindex: cannot open missing.xv1: No such file or directory\n",
       "Converting...\n" + good},
      {{"L", "good", "unpaired"},
       "keyindex: \"unpaired\" has no base name after it; nothing converted for it\n"
       "Try 'keyindex --help'.\n",
       good},
      {{"ŁÓDŹ 東京", "good", "L", "good"},
       "keyindex: dictionary label \"ŁÓDŹ 東京\": '東' has no Windows-1250 form, the code page "
       "of key index files\n",
       good},
      // An output that cannot be put in place is found before a record is read.
      {{"L", "taken", "L", "good"},
       "keyindex: cannot replace taken.xv2: Is a directory\n",
       "Converting...\n" + good},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path("good.xv2"));
    const auto r = keyindex(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, c.out) << c.message;
    EXPECT_TRUE(std::filesystem::exists(path("good.xv2"))) << c.message;
    EXPECT_FALSE(std::filesystem::exists(path("tmp.xxx")));
    EXPECT_FALSE(std::filesystem::exists(path("missing.xv2")));
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"good.xv1", "good.xv2", "taken.xv1", "taken.xv2"}));
  }
}

// What users type and what they get: the files read and written, the label
// stored, and what is said on stderr (stdout is always the progress text).
TEST_F(KeyindexCli, BaseNamesAndLabelsAsTyped) {
  struct Case {
    std::vector<std::string> args;
    std::string input;         // written before the run
    std::string output;        // expected after it
    std::string header_label;  // expected at offset 4, up to its NUL
    std::string err;
    // Temporary files left by runs that did not finish, made an hour ago.
    std::vector<std::string> leftovers = {};
  } cases[] = {
      {{"PL", "words.txt"}, "words.xv1", "words.xv2", "PL", ""},
      {{"PL", "a.b.c.xv1"},
       "a.xv1",
       "a.xv2",
       "PL",
       "keyindex: \"a.b.c.xv1\" is cut at the first dot of its file name: reading a.xv1, "
       "writing a.xv2\n"},
      {{"PL", "words", "--"}, "words.xv1", "words.xv2", "PL", ""},
      {{"--", "-PL", "words"}, "words.xv1", "words.xv2", "-PL", ""},
      {{"ŁÓDŹ-PL", "words"}, "words.xv1", "words.xv2", "\xA3\xD3\x44\x8F-PL", ""},
      // Ten Polish letters are 20 bytes of UTF-8 but fit as 10.
      {{"ŻÓŁWIĄTKOĘ", "words"}, "words.xv1", "words.xv2", "\xAF\xD3\xA3WI\xA5TKO\xCA", ""},
      // The output's leftovers are removed and said; the input's stay.
      {{"PL", "words"},
       "words.xv1",
       "words.xv2",
       "PL",
       "keyindex: removed .words.xv2.tmp-Ab12Cd, a temporary file left by an earlier run that did "
       "not finish\n",
       {".words.xv2.tmp-Ab12Cd", ".words.xv1.tmp-Ab12Cd"}},
      // Not UTF-8 (already Windows-1250): stored as typed.
      {{"\xA3\xF3\x64\x9F", "words"}, "words.xv1", "words.xv2", "\xA3\xF3\x64\x9F", ""},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    dictionary(c.input);
    for (const std::string& name : c.leftovers) {
      write_file(path(name), "left over");
      std::filesystem::last_write_time(
          path(name), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    const auto r = keyindex(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0] << " " << r.err;
    EXPECT_EQ(r.out, "Converting...\n0 1\r1 1\r");
    EXPECT_EQ(r.err, c.err);
    const std::string file = read_file(path(c.output));
    ASSERT_GT(file.size(), 20u) << c.output;
    EXPECT_EQ(std::string(file.c_str() + 4), c.header_label);
    EXPECT_EQ(std::filesystem::exists(path(".words.xv1.tmp-Ab12Cd")), c.leftovers.size() > 1);
    EXPECT_FALSE(std::filesystem::exists(path(".words.xv2.tmp-Ab12Cd")));
  }
}

TEST_F(KeyindexCli, AFullDiskKeepsThePreviousFile) {
  std::string bytes;
  for (int i = 0; i < 50; ++i) encode_packed_record(bytes, "word", std::string(1000, 'x'));
  write_file(path("big.xv1"), bytes);
  write_file(path("big.xv2"), "previous");
  const auto r = keyindex({"L", "big"}, 40000);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(path("big.xv2")), "previous");
  EXPECT_EQ(entries(), (std::vector<std::string>{"big.xv1", "big.xv2"}));
}

TEST_F(KeyindexCli, AnUnwritableFolderIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into read-only folders";
  std::filesystem::create_directories(path("locked"));
  dictionary("locked/words.xv1");
  std::filesystem::permissions(
      path("locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const auto r = keyindex({"L", "locked/words"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot create locked/words.xv2: Permission denied"), std::string::npos);
}

}  // namespace
}  // namespace xv::keyindex
