#include "common/platform/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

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

// A folder where the target goes cannot be replaced by a file: open() says
// so at once, in the words commit() uses when the folder appears later, and
// either way nothing is left behind.
TEST_F(AtomicFileTest, AFolderInTheTargetsPlaceIsRefusedAtOpenAsAtCommit) {
  const fs::path target = dir_ / "taken";
  const std::string refused = "cannot replace " + target.string() + ": " + std::strerror(EISDIR);
  fs::create_directories(target / "child");
  {
    AtomicFile f;
    const Status opened = f.open(target.string());
    EXPECT_EQ(opened.message(), refused);
    EXPECT_EQ(opened.error_number(), EISDIR);
    EXPECT_EQ(entries(), std::vector<std::string>{"taken"});
  }
  fs::remove_all(target);
  AtomicFile f;
  ASSERT_TRUE(f.open(target.string()));
  std::fputs("x", f.stream());
  fs::create_directories(target / "child");
  EXPECT_FALSE(f.commit());
  EXPECT_EQ(f.status().message(), refused);
  EXPECT_EQ(entries(), std::vector<std::string>{"taken"});
}

// A full disk is reported with ENOSPC's text and the target's name, the
// errno of the write that failed, not of the close and unlink of the
// clean-up after it (which may change errno before the caller looks), and
// the Status keeps that number for the caller to decide on (Tabulo's "Disk
// full"): at commit for the stream's buffer, at once for a write by file().
TEST_F(AtomicFileTest, AFullDiskKeepsTheErrnoOfTheFailedWrite) {
  xv::testing::TmpfsMount disk(dir_ / "disk", 16 * 1024);
  std::vector<std::string> targets = {"/dev/full"};  // written directly
  if (disk.mounted()) targets.push_back((dir_ / "disk" / "out.xv1").string());
  const std::string bytes(64 * 1024, 'x');  // more than the disk holds
  for (const std::string& target : targets) {
    for (const bool by_stream : {true, false}) {
      SCOPED_TRACE(target + (by_stream ? " by the stream" : " by the file"));
      std::vector<char> buffer(1 << 20);  // outlives the stream
      AtomicFile f;
      ASSERT_TRUE(f.open(target)) << f.status().message();
      Status failed;
      if (by_stream) {
        // Kept in the stream's buffer until commit.
        std::setvbuf(f.stream(), buffer.data(), _IOFBF, buffer.size());
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f.stream()), bytes.size());
        errno = 0;
        failed = f.commit();
        EXPECT_EQ(f.status().message(), failed.message());
      } else {
        failed = f.file().append(bytes.data(), bytes.size());
        f.discard();
      }
      errno = EPERM;  // whatever runs next
      ASSERT_FALSE(failed);
      EXPECT_EQ(failed.error_number(), ENOSPC);
      EXPECT_EQ(failed.message(), "cannot write " + target + ": No space left on device");
    }
  }
  if (disk.mounted()) {
    EXPECT_TRUE(fs::is_empty(dir_ / "disk"));  // no temporary file left
  }
}

// Writes by file() and by the stream in turn (the stream flushed before
// the file is written again) land in order, at the file's position: from
// the start of a new file, behind what the standard output's file holds.
TEST_F(AtomicFileTest, TheFileAndItsStreamWriteInOrder) {
  const fs::path target = dir_ / "out.xv1";
  const fs::path redirected = dir_ / "stdout.txt";
  write_file(redirected, "before ");
  // The test's own standard output goes to `redirected` while `this_file`
  // lives (gtest's messages with it: they are printed after the restore).
  struct StandardOutputTo {
    explicit StandardOutputTo(const fs::path& path) {
      std::fflush(stdout);
      const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
      ::dup2(fd, STDOUT_FILENO);
      ::close(fd);
    }
    ~StandardOutputTo() {
      ::dup2(saved, STDOUT_FILENO);
      ::close(saved);
    }
    int saved = ::dup(STDOUT_FILENO);
  };
  std::vector<std::string> failures;
  {
    const StandardOutputTo this_file(redirected);
    for (const std::string& name : {target.string(), std::string("/dev/stdout")}) {
      AtomicFile f;
      const bool written = f.open(name) && f.file().append("head ", 5) && f.stream() != nullptr &&
                           std::fputs("text ", f.stream()) >= 0 && std::fflush(f.stream()) == 0 &&
                           f.file().append("tail", 4) && std::fputs("!", f.stream()) >= 0 &&
                           f.commit();
      if (!written) failures.push_back(name + ": " + f.status().message());
      if (f.writes_standard_output() != (name == "/dev/stdout")) failures.push_back(name);
    }
  }
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
  EXPECT_EQ(read_file(target), "head text tail!");
  EXPECT_EQ(read_file(redirected), "before head text tail!");
}

// A stream that cannot be made (no descriptor left for it) fails the
// commit, which leaves the target as it was and no temporary file.
TEST_F(AtomicFileTest, AStreamThatCannotBeMadeFailsTheCommit) {
  const fs::path target = dir_ / "out.xv1";
  write_file(target, "old");
  AtomicFile f;
  ASSERT_TRUE(f.open(target.string())) << f.status().message();
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(f.file().descriptor() + 1);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> taken;  // every free descriptor under the limit
  for (int fd; (fd = ::dup(f.file().descriptor())) >= 0;) taken.push_back(fd);
  std::FILE* const stream = f.stream();
  ::setrlimit(RLIMIT_NOFILE, &saved);
  for (const int fd : taken) ::close(fd);
  EXPECT_EQ(stream, nullptr);
  const Status committed = f.commit();
  EXPECT_EQ(committed.error_number(), EMFILE);
  EXPECT_EQ(committed.message(), "cannot write " + target.string() + ": Too many open files");
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(entries().size(), 1u);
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
  EXPECT_NE(f.status().message().find("Too many levels of symbolic links"), std::string::npos)
      << f.status().message();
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

namespace xv {
namespace {

// A run killed before its rename leaves its temporary file; the next open()
// of the same target removes those that nobody holds, and only those.
TEST_F(AtomicFileTest, RemovesTheTargetsLeftoversThatNoRunHolds) {
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  const auto leftover = [&](const std::string& name) {
    write_file(path(name), "left over");
    fs::last_write_time(path(name), old);
  };
  leftover(".out.xv1.tmp-Ab12Cd");    // removed
  leftover(".out.xv1.tmp-000000");    // removed
  leftover(".out.xv1.tmp-Locked");    // held by a live run
  leftover(".other.xv1.tmp-Ab12Cd");  // another output's
  leftover(".out.xv1.tmp-Ab12");      // not a name the target's temporary file takes
  leftover(".out.xv1.tmp-Ab12C!");
  leftover("out.xv1.tmp-Ab12Cd");
  write_file(path(".out.xv1.tmp-Fresh1"), "being made");  // changed just now
  fs::create_directory(path(".out.xv1.tmp-Folder"));
  fs::last_write_time(path(".out.xv1.tmp-Folder"), old);
  fs::create_symlink("out.xv1.tmp-Ab12Cd", path(".out.xv1.tmp-Link12"));
  const int held = ::open(path(".out.xv1.tmp-Locked").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  AtomicFile f;
  ASSERT_TRUE(f.open(path("out.xv1").string()));
  std::vector<std::string> removed = f.removed_leftovers();
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{path(".out.xv1.tmp-000000").string(),
                                               path(".out.xv1.tmp-Ab12Cd").string()}));
  ::close(held);

  // This run's own temporary file is held while it exists: a second run on
  // the same target leaves it, however old it looks.
  fs::last_write_time(f.temporary_path(), old);
  AtomicFile second;
  ASSERT_TRUE(second.open(path("out.xv1").string()));
  EXPECT_EQ(second.removed_leftovers(),
            std::vector<std::string>{path(".out.xv1.tmp-Locked").string()});
  EXPECT_TRUE(fs::exists(f.temporary_path()));
  ASSERT_TRUE(f.commit());
  second.discard();
  EXPECT_EQ(entries(), (std::vector<std::string>{".other.xv1.tmp-Ab12Cd", ".out.xv1.tmp-Ab12",
                                                 ".out.xv1.tmp-Ab12C!", ".out.xv1.tmp-Folder",
                                                 ".out.xv1.tmp-Fresh1", ".out.xv1.tmp-Link12",
                                                 "out.xv1", "out.xv1.tmp-Ab12Cd"}));
}

}  // namespace
}  // namespace xv
