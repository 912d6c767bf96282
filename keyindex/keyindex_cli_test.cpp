// The keyindex program as users run it: arguments, exit status, messages,
// and what is left on disk.
#include <gtest/gtest.h>

#include "format/packed_record.h"
#include "test_support.h"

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

TEST_F(KeyindexCli, HelpAndVersion) {
  const auto help = keyindex({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: keyindex [--no-sync] LABEL BASENAME"), std::string::npos);
  const auto version = keyindex({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("sms://+"), std::string::npos);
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

TEST_F(KeyindexCli, ProblemsAreReportedAndTheOtherPairsStillConverted) {
  dictionary("good.xv1");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"a-label-of-16-by", "good", "L", "good"},
       "keyindex: dictionary label \"a-label-of-16-by\" is 16 bytes long; at most 15 bytes fit the header\n"},
      {{"L", "missing", "L", "good"},
       "keyindex: cannot open missing.xv1: No such file or directory\n"},
      {{"L", "good", "unpaired"},
       "keyindex: \"unpaired\" has no base name after it; nothing converted for it\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path("good.xv2"));
    const auto r = keyindex(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_TRUE(std::filesystem::exists(path("good.xv2"))) << c.message;
    EXPECT_FALSE(std::filesystem::exists(path("tmp.xxx")));
    EXPECT_FALSE(std::filesystem::exists(path("missing.xv2")));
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
  std::filesystem::permissions(path("locked"), std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_exec);
  const auto r = keyindex({"L", "locked/words"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot create locked/words.xv2: Permission denied"), std::string::npos);
}

}  // namespace
}  // namespace xv::keyindex
