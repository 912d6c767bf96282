#include "common/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "common/testing/failure_support.h"
#include "common/testing/test_support.h"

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
    ASSERT_TRUE(f.open(target.string())) << f.status().message();
    std::fputs("new", f.stream());
    ASSERT_TRUE(f.commit()) << f.status().message();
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
  EXPECT_NE(f.status().message().find(target), std::string::npos);
  EXPECT_NE(f.status().message().find("No such file or directory"), std::string::npos);
}

TEST_F(AtomicFileTest, RenameOntoADirectoryFailsAndCleansUp) {
  const fs::path target = dir_ / "taken";
  fs::create_directories(target / "child");
  AtomicFile f;
  ASSERT_TRUE(f.open(target.string()));
  std::fputs("x", f.stream());
  EXPECT_FALSE(f.commit());
  EXPECT_NE(f.status().message().find("cannot replace"), std::string::npos);
  EXPECT_EQ(entries().size(), 1u);
}

// A full disk at commit is reported with ENOSPC's text, the errno of the
// flush that failed, not of the close and unlink of the clean-up after it
// (which may change errno before the caller looks), and the Status keeps
// that number for the caller to decide on (Tabulo's "Disk full").
TEST_F(AtomicFileTest, AFullDiskAtCommitKeepsTheErrnoOfTheFailedWrite) {
  xv::testing::TmpfsMount disk(dir_ / "disk", 16 * 1024);
  std::vector<std::string> targets = {"/dev/full"};  // written directly
  if (disk.mounted()) targets.push_back((dir_ / "disk" / "out.xv1").string());
  for (const std::string& target : targets) {
    std::vector<char> buffer(1 << 20);  // outlives the stream
    AtomicFile f;
    ASSERT_TRUE(f.open(target)) << f.status().message();
    // More than the disk holds, kept in the stream's buffer until commit.
    std::setvbuf(f.stream(), buffer.data(), _IOFBF, buffer.size());
    const std::string bytes(64 * 1024, 'x');
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f.stream()), bytes.size());
    errno = 0;
    const Status committed = f.commit();
    errno = EPERM;  // whatever runs next
    ASSERT_FALSE(committed) << target;
    EXPECT_EQ(committed.error_number(), ENOSPC) << target;
    EXPECT_EQ(committed.message(), "cannot write " + target + ": No space left on device");
    EXPECT_EQ(f.status().message(), committed.message());
  }
  if (disk.mounted()) {
    EXPECT_TRUE(fs::is_empty(dir_ / "disk"));  // no temporary file left
  }
}

// A link is followed to the file it leads to, which is replaced beside
// itself with its mode; the link stays. A loop of links is an error.
TEST_F(AtomicFileTest, ReplacesTheFileALinkLeadsTo) {
  fs::create_directories(dir_ / "real");
  write_file(dir_ / "real/out.xv1", "old");
  ::chmod((dir_ / "real/out.xv1").c_str(), 0640);
  fs::create_symlink("real/out.xv1", dir_ / "first");
  fs::create_symlink(dir_ / "first", dir_ / "second");
  fs::create_symlink("real/new.xv1", dir_ / "dangling");
  for (const char* name : {"first", "second", "dangling"}) {
    const std::string link = name;
    SCOPED_TRACE(link);
    AtomicFile f;
    ASSERT_TRUE(f.open((dir_ / link).string())) << f.status().message();
    EXPECT_FALSE(f.writes_standard_output());
    std::fputs(link.c_str(), f.stream());
    ASSERT_TRUE(f.commit()) << f.status().message();
    EXPECT_TRUE(fs::is_symlink(dir_ / link));
    EXPECT_EQ(read_file(dir_ / link), link);
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"dangling", "first", "real", "second"}));
  EXPECT_EQ(read_file(dir_ / "real/new.xv1"), "dangling");
  EXPECT_EQ(fs::status(dir_ / "real/out.xv1").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(AtomicFileTest, ALoopOfLinksIsReported) {
  fs::create_symlink("b", dir_ / "a");
  fs::create_symlink("a", dir_ / "b");
  AtomicFile f;
  EXPECT_FALSE(f.open((dir_ / "a").string()));
  EXPECT_NE(f.status().message().find("Too many levels of symbolic links"), std::string::npos) << f.status().message();
  EXPECT_EQ(entries(), (std::vector<std::string>{"a", "b"}));
}

// The temporary name fits wherever the target's name does.
TEST_F(AtomicFileTest, TheLongestNamesWork) {
  for (const std::size_t length : {1, 243, 244, NAME_MAX}) {
    SCOPED_TRACE(length);
    const fs::path target = dir_ / std::string(length, 'n');
    AtomicFile f;
    ASSERT_TRUE(f.open(target.string())) << f.status().message();
    const std::size_t temporary_name = f.temporary_path().size() - dir_.string().size() - 1;
    EXPECT_EQ(temporary_name, std::min<std::size_t>(length + 12, NAME_MAX));
    ASSERT_TRUE(f.commit()) << f.status().message();
    EXPECT_TRUE(fs::exists(target));
    fs::remove(target);
  }
}

}  // namespace
}  // namespace xv
