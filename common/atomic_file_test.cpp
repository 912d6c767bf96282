#include "atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "test_support.h"

namespace xv {
namespace {

namespace fs = std::filesystem;

using xv::testing::read_file;
using xv::testing::write_file;
using AtomicFileTest = xv::testing::TempDirTest;

TEST_F(AtomicFileTest, CommitReplacesTheTargetEvenWhenReadOnly) {
  for (const auto durability : {AtomicFile::Durability::synced, AtomicFile::Durability::unsynced}) {
    const fs::path target = dir_ / "out.xv1";
    write_file(target, "old");
    fs::permissions(target, fs::perms::owner_read);
    AtomicFile f;
    f.set_durability(durability);
    ASSERT_TRUE(f.open(target.string())) << f.error();
    std::fputs("new", f.stream());
    ASSERT_TRUE(f.commit()) << f.error();
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(entries().size(), 1u);
    fs::remove(target);
  }
}

TEST_F(AtomicFileTest, DiscardLeavesTheTargetAndNoTemporary) {
  const fs::path target = dir_ / "out.xv1";
  write_file(target, "old");
  {
    AtomicFile f;
    ASSERT_TRUE(f.open(target.string()));
    std::fputs("partial", f.stream());
  }  // destroyed without commit
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(entries().size(), 1u);
}

TEST_F(AtomicFileTest, MissingFolderIsReportedWithTheTarget) {
  AtomicFile f;
  const std::string target = (dir_ / "no-such-folder" / "out.xv1").string();
  EXPECT_FALSE(f.open(target));
  EXPECT_NE(f.error().find(target), std::string::npos);
  EXPECT_NE(f.error().find("No such file or directory"), std::string::npos);
}

TEST_F(AtomicFileTest, RenameOntoADirectoryFailsAndCleansUp) {
  const fs::path target = dir_ / "taken";
  fs::create_directories(target / "child");
  AtomicFile f;
  ASSERT_TRUE(f.open(target.string()));
  std::fputs("x", f.stream());
  EXPECT_FALSE(f.commit());
  EXPECT_NE(f.error().find("cannot replace"), std::string::npos);
  EXPECT_EQ(entries().size(), 1u);
}

}  // namespace
}  // namespace xv
