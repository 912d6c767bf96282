#include "common/platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/platform/file_identity.h"

namespace xv {
namespace {

// The most links followed from one target, as the kernel's own limit.
constexpr int kMostLinks = 40;
// What the temporary name adds to the target's: "." and ".tmp-XXXXXX".
constexpr std::size_t kTemporaryAffixes = 1 + 11;

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::string folder_of(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Sets `end` to the path a chain of symbolic links starting at `path` ends
// at (`path` itself when it is no link); the file there need not exist. A
// link inside /proc (/dev/stdout, /dev/fd/N lead there) names an open file
// rather than a path, so the chain is not followed into it: `end` is then
// nullopt. Failure: "cannot create <path>: <why>" (ELOOP for a loop or an
// over-long chain).
Status end_of_links(const std::string& path, std::optional<std::string>& end) {
  end.reset();
  std::string current = path;
  for (int links = 0;; ++links) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      end = std::move(current);
      return {};
    }
    if (links == kMostLinks) return Status::system_error("cannot create", path, ELOOP);
    if (current.starts_with("/proc/")) return {};
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
    if (length < 0) return Status::from_errno("cannot create", path);
    if (static_cast<std::size_t>(length) >= buffer.size()) {
      return Status::system_error("cannot create", path, ENAMETOOLONG);
    }
    const std::string link(buffer.data(), static_cast<std::size_t>(length));
    current = link.starts_with("/") ? link : folder_of(current) + link;
  }
}

// The hidden temporary name beside `destination`, with the target's name
// cut so that the whole fits the folder's longest name.
std::string temporary_pattern(const std::string& destination) {
  const std::string folder = folder_of(destination);
  std::string name = destination.substr(folder.size());
  long name_max = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (name_max <= 0) name_max = NAME_MAX;
  const auto room = static_cast<std::size_t>(name_max) - kTemporaryAffixes;
  if (name.size() > room) name.resize(room);
  return folder + "." + name + ".tmp-XXXXXX";
}

// How old a leftover must be to be removed: a temporary file is locked
// right after it is made, and this leaves that moment to the run making it.
constexpr std::time_t kLeftoverAge = 2;

// The temporary file at `path` when nobody holds its lock (it is a
// leftover: the run that made it has ended without removing it, by SIGKILL
// or a power loss), opened and locked; -1 when it is in use, is not a
// regular file, or its lock cannot be told (a file system without locks).
int lock_leftover(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat opened {};
  struct stat named {};
  const bool leftover = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                        opened.st_mtime + kLeftoverAge <= std::time(nullptr) &&
                        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                        // still the file the name leads to, now that it is locked
                        ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
                        named.st_ino == opened.st_ino;
  if (leftover) return fd;
  ::close(fd);
  return -1;
}

// Removes the leftover temporary files of `destination` in its folder:
// the names its own temporary file takes (".NAME.tmp-" and six letters or
// digits) that no live process holds. Nothing is removed when NAME had to
// be cut to fit the folder, since another output's could then match.
std::vector<std::string> remove_leftovers(const std::string& destination,
                                          const std::string& pattern) {
  std::vector<std::string> removed;
  const std::string folder = folder_of(destination);
  const std::string prefix = pattern.substr(folder.size(), pattern.size() - folder.size() - 6);
  std::string whole_name = ".";
  whole_name.append(destination, folder.size()).append(".tmp-");
  if (prefix != whole_name) return removed;
  DIR* const dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return removed;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
    const std::string_view letters = name.substr(prefix.size());
    if (!std::all_of(letters.begin(), letters.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) {
      continue;
    }
    const std::string path = folder + std::string(name);
    const int fd = lock_leftover(path);
    if (fd < 0) continue;
    if (::unlink(path.c_str()) == 0) removed.push_back(path);
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

// Gives the new file at `fd` the owner, group and mode of the file it
// replaces, as far as the process may: the owner only as root, the group
// where the process belongs to it. Set-user and set-group bits are kept only
// with both.
void take_over_ownership(int fd, const struct stat& replaced) {
  bool owner_kept = replaced.st_uid == ::geteuid();
  if (!owner_kept) owner_kept = ::fchown(fd, replaced.st_uid, replaced.st_gid) == 0;
  struct stat fresh {};
  bool group_kept = ::fstat(fd, &fresh) == 0 && fresh.st_gid == replaced.st_gid;
  if (!group_kept) group_kept = ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) == 0;
  const mode_t bits = owner_kept && group_kept ? 07777 : 0777;
  ::fchmod(fd, replaced.st_mode & bits);
}

// The error the rename of a new file onto `destination`, from its folder,
// would meet, found without trying it; 0 when none is known. A folder
// there cannot be replaced by a file (EISDIR). In a folder with the sticky
// bit (/tmp), only the owner of a file (or of the folder, or root) may
// replace it (EPERM).
int rename_error(const std::string& destination) {
  struct stat target {};
  if (::stat(destination.c_str(), &target) != 0) return 0;  // nothing there yet
  if (S_ISDIR(target.st_mode)) return EISDIR;
  const std::string folder = folder_of(destination);
  struct stat parent {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &parent) != 0) return 0;
  const uid_t user = ::geteuid();
  if ((parent.st_mode & S_ISVTX) != 0 && user != 0 && target.st_uid != user &&
      parent.st_uid != user) {
    return EPERM;
  }
  return 0;
}

}  // namespace

Status AtomicFile::fail(Status failure) {
  status_ = std::move(failure);
  discard();  // its fclose and unlink may change errno: the Status keeps the cause
  return status_;
}

Status AtomicFile::open(const std::string& target) {
  discard();
  target_ = target;
  destination_.clear();
  status_ = {};
  standard_output_ = false;
  install_signal_cleanup();

  if (is_standard_output(target)) {
    standard_output_ = true;
    return open_direct(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
  }
  // A device or pipe (/dev/full, a FIFO) is written directly: renaming a
  // file over it would replace the device itself.
  struct stat status {};
  if (::stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
      !S_ISDIR(status.st_mode)) {
    return open_direct(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
  }
  std::optional<std::string> destination;
  if (Status s = end_of_links(target, destination); !s) {
    status_ = std::move(s);
    return status_;
  }
  if (!destination) {  // a link into /proc: an open file, written as it is
    return open_direct(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
  }
  return open_temporary(*destination);
}

Status AtomicFile::open_direct(int fd) {
  if (fd < 0) {
    status_ = Status::from_errno("cannot open", target_);
    standard_output_ = false;
    return status_;
  }
  file_ = platform::DescriptorFile(fd, target_, true);
  direct_ = true;
  return {};
}

Status AtomicFile::open_temporary(const std::string& destination) {
  // What would make the rename at commit() fail is found now, before any
  // work is done for a file that cannot be put in place.
  if (const int error_number = rename_error(destination); error_number != 0) {
    status_ = Status::system_error("cannot replace", target_, error_number);
    return status_;
  }
  std::string pattern = temporary_pattern(destination);
  removed_leftovers_ = remove_leftovers(destination, pattern);
  int fd = -1;
  int error_number = 0;
  {
    const SignalCleanup::Creation creation;
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    error_number = errno;
    if (fd >= 0) cleanup_.enter(pattern);
  }
  // Held until the file is renamed or removed, on a descriptor of its own
  // (the file's own is closed before the rename), so that no later run
  // takes the file for a leftover. Without locks (some network file
  // systems) the file goes without one.
  if (fd >= 0) {
    lock_fd_ = ::open(pattern.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (lock_fd_ >= 0 && ::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
      ::close(std::exchange(lock_fd_, -1));
    }
  }
  if (fd < 0) {
    status_ = Status::system_error("cannot create", target_, error_number);
    return status_;
  }
  temporary_ = pattern;
  destination_ = destination;
  struct stat replaced {};
  if (::stat(destination.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
    take_over_ownership(fd, replaced);
  } else {
    // mkstemp creates the file private (0600); give it the mode a plain
    // fopen would have given the target.
    ::fchmod(fd, 0666 & ~current_umask());
  }
  file_ = platform::DescriptorFile(fd, target_, true);
  return {};
}

std::FILE* AtomicFile::stream() {
  if (stream_ == nullptr && file_.is_open() && status_.ok()) {
    const int fd = ::fcntl(file_.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd >= 0) stream_ = ::fdopen(fd, direct_ ? "wb" : "w+b");
    if (stream_ == nullptr) {
      status_ = Status::from_errno("cannot write", target_);
      if (fd >= 0) ::close(fd);
    }
  }
  return stream_;
}

Status AtomicFile::commit() {
  if (!file_.is_open()) {
    if (status_.ok()) status_ = Status::error("cannot write " + target_ + ": file is not open");
    return status_;
  }
  if (!status_.ok()) {  // the stream could not be made
    discard();
    return status_;
  }
  if (stream_ != nullptr) {
    errno = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) {
      return fail(Status::from_errno("cannot write", target_));
    }
    if (std::fclose(std::exchange(stream_, nullptr)) != 0) {
      return fail(Status::from_errno("cannot write", target_));
    }
  }
  if (direct_) {
    direct_ = false;
    if (Status closed = file_.close(); !closed) return fail(std::move(closed));
    return {};
  }
  if (durability_ == Durability::synced) {
    Status synced = file_.sync();
    // A file system that cannot sync (EINVAL) or is read-only is no failure here.
    if (!synced && synced.error_number() != EINVAL && synced.error_number() != EROFS) {
      return fail(std::move(synced));
    }
  }
  if (Status closed = file_.close(); !closed) return fail(std::move(closed));
  if (std::rename(temporary_.c_str(), destination_.c_str()) != 0) {
    return fail(Status::from_errno("cannot replace", target_));
  }
  temporary_.clear();
  release_lock();
  cleanup_.release();
  return {};
}

void AtomicFile::discard() {
  if (stream_ != nullptr) std::fclose(std::exchange(stream_, nullptr));
  static_cast<void>(file_.close());
  direct_ = false;
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  release_lock();
  cleanup_.release();
}

void AtomicFile::release_lock() {
  if (lock_fd_ >= 0) ::close(std::exchange(lock_fd_, -1));
}

std::string removed_leftover_note(const std::string& path) {
  return "removed " + path + ", a temporary file left by an earlier run that did not finish";
}

}  // namespace xv
