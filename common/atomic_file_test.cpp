#include "atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace xv {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("atomic_file_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void put(const fs::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary) << s;
  }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }
  fs::path dir_;
};

TEST_F(AtomicFileTest, CommitReplacesTheTargetEvenWhenReadOnly) {
  const fs::path target = dir_ / "out.xv1";
  put(target, "old");
  fs::permissions(target, fs::perms::owner_read);
  AtomicFile f;
  ASSERT_TRUE(f.open(target.string())) << f.error();
  std::fputs("new", f.stream());
  ASSERT_TRUE(f.commit()) << f.error();
  EXPECT_EQ(slurp(target), "new");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, DiscardLeavesTheTargetAndNoTemporary) {
  const fs::path target = dir_ / "out.xv1";
  put(target, "old");
  {
    AtomicFile f;
    ASSERT_TRUE(f.open(target.string()));
    std::fputs("partial", f.stream());
  }  // destroyed without commit
  EXPECT_EQ(slurp(target), "old");
  EXPECT_EQ(entries(), 1u);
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
  EXPECT_EQ(entries(), 1u);
}

}  // namespace
}  // namespace xv
