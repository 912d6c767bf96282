// Helpers for the programs' failure tests: a real small or read-only disk
// (a tmpfs, where the tests run as root), a full device that is safe to
// aim at, and the files a failed run must not leave behind.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/testing/running_program.h"
#include "common/testing/test_support.h"

namespace xv::testing {

inline bool running_as_root() { return ::geteuid() == 0; }

// A tmpfs of `size` bytes mounted on `dir` (created if needed) for the life
// of the object. mounted() is false, and why() says why, where it cannot be
// mounted (not root, or no permission in a container).
class TmpfsMount {
 public:
  TmpfsMount(const fs::path& dir, std::size_t size) : dir_(dir) {
    fs::create_directories(dir_);
    if (!running_as_root()) {
      why_ = "mounting a small tmpfs needs root";
      return;
    }
    const std::string options = "size=" + std::to_string(size) + ",mode=0755";
    if (::mount("xv-test", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      const int error_number = errno;  // before the message's allocation
      why_ = std::string("cannot mount a tmpfs: ") + std::strerror(error_number);
      return;
    }
    mounted_ = true;
  }
  ~TmpfsMount() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

  // Makes the mounted file system read-only (its files stay readable).
  bool make_read_only() {
    if (::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                nullptr) == 0) {
      return true;
    }
    const int error_number = errno;  // before the message's allocation
    why_ = std::string("cannot remount the tmpfs read-only: ") + std::strerror(error_number);
    return false;
  }

 private:
  fs::path dir_;
  bool mounted_ = false;
  std::string why_;
};

// A folder the programs cannot create files in: a read-only tmpfs as root
// (who ignores permissions), a folder without write permission otherwise.
// `setup` fills the folder first. Returns an empty string when it is ready,
// or the reason it cannot be made.
class UnwritableFolder {
 public:
  template <typename Setup>
  UnwritableFolder(const fs::path& dir, Setup setup) : dir_(dir) {
    if (running_as_root()) {
      mount_ = std::make_unique<TmpfsMount>(dir, 1 << 20);
      if (!mount_->mounted()) {
        why_ = mount_->why();
        return;
      }
      setup();
      if (!mount_->make_read_only()) why_ = mount_->why();
      return;
    }
    fs::create_directories(dir);
    setup();
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  }
  ~UnwritableFolder() {
    std::error_code ec;
    if (!mount_) fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
  }
  const std::string& why_not() const { return why_; }

 private:
  fs::path dir_;
  std::unique_ptr<TmpfsMount> mount_;
  std::string why_;
};

// A character device that fails every write with ENOSPC: /dev/full itself,
// or, as root, a node of the same device made in `dir` (so a program that
// wrongly replaced its output file could not replace the real /dev/full).
inline fs::path full_device(const fs::path& dir) {
  if (!running_as_root()) return "/dev/full";
  const fs::path node = dir / "full";
  if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) return "/dev/full";
  return node;
}

inline bool is_character_device(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// Temporary and staging files under `dir`: "tmp.xxx" files and the hidden
// ".NAME.tmp-XXXXXX" files of an atomic replacement.
inline std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if ((name == "tmp.xxx" && !it->is_directory()) || name.find(".tmp-") != std::string::npos) {
      found.push_back(fs::relative(it->path(), dir).string());
    }
  }
  return found;
}

// Runs `argv` in `cwd` and checks what every failed run must give: exit
// status 1, `message` on stderr, the file `previous_output` (unless empty)
// still holding "previous", and no temporary or staging file under `dir`.
inline RunResult expect_failed_run(const std::vector<std::string>& argv, const fs::path& cwd,
                                   const std::string& message, const fs::path& previous_output,
                                   const fs::path& dir, long file_size_limit = 0) {
  const RunResult r = run(argv, cwd, file_size_limit);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(message), std::string::npos) << "stderr: " << r.err;
  if (!previous_output.empty()) {
    EXPECT_EQ(read_file(previous_output), "previous");
  }
  EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
  return r;
}

// A signal at the worst moment: `launch` runs until the program stops
// itself at its fsync (the new output complete in its temporary file beside
// the target, about to be renamed into place), gets `signal_number` there,
// and must end by that signal with the temporary file removed.
inline void expect_signal_at_fsync_leaves_nothing(Launch launch, int signal_number,
                                                  const fs::path& dir) {
  launch.environment = stop_at_fsync_environment();
  RunningProgram program(launch);
  ASSERT_TRUE(program.wait_until_stopped()) << program.finish().err;
  EXPECT_EQ(leftovers(dir).size(), 1u);
  program.send(signal_number);
  program.send(SIGCONT);
  const auto r = program.finish();
  EXPECT_EQ(r.status, 128 + signal_number) << r.err;
  EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
}

// One way a program's standard output can be its output file: through a
// pipe or redirected to a file, and named either /dev/stdout (in a /dev of
// the program's own) or a link of the test's own to /proc/self/fd/1.
struct StandardOutputWay {
  bool pipe;
  bool real_dev;
  std::string output;  // the output name to give the program

  void apply(Launch& launch) const {
    launch.stdout_to_pipe = pipe;
    launch.private_dev = real_dev;
  }
};

// Calls `check` for every way, with a trace naming it. Makes `link` (to
// /proc/self/fd/1) first; leaves /dev/stdout out, and says why, where the
// test cannot give the program a /dev of its own.
inline void for_each_standard_output_way(
    const fs::path& link, const std::function<void(const StandardOutputWay&)>& check) {
  fs::create_symlink("/proc/self/fd/1", link);
  const std::string no_private_dev = why_no_private_dev();
  for (const bool pipe : {true, false}) {
    for (const bool real_dev : {true, false}) {
      if (real_dev && !no_private_dev.empty()) continue;
      SCOPED_TRACE(std::string(pipe ? "pipe" : "file") + (real_dev ? ", /dev/stdout" : ", link"));
      check({pipe, real_dev, real_dev ? "/dev/stdout" : link.string()});
    }
  }
  if (!no_private_dev.empty())
    std::cerr << "/dev/stdout itself not tried: " << no_private_dev << "\n";
}

}  // namespace xv::testing
