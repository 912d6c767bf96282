#include "common/platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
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

// The path a chain of symbolic links starting at `path` ends at (`path`
// itself when it is no link); the file there need not exist. A link inside
// /proc (/dev/stdout, /dev/fd/N lead there) names an open file rather than a
// path, so the chain is not followed into it: nullopt with error_number 0.
// nullopt with ELOOP for a loop or an over-long chain.
std::optional<std::string> end_of_links(const std::string& path, int& error_number) {
  std::string current = path;
  for (int links = 0;; ++links) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    if (links == kMostLinks) {
      error_number = ELOOP;
      return std::nullopt;
    }
    if (current.starts_with("/proc/")) {
      error_number = 0;
      return std::nullopt;
    }
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
    if (length < 0 || static_cast<std::size_t>(length) >= buffer.size()) {
      error_number = length < 0 ? errno : ENAMETOOLONG;
      return std::nullopt;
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
  int error_number = 0;
  const std::optional<std::string> destination = end_of_links(target, error_number);
  if (!destination) {
    if (error_number == 0) {  // a link into /proc: an open file, written as it is
      return open_direct(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
    }
    status_ = Status::system_error("cannot create", target, error_number);
    return status_;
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
  int fd = -1;
  int error_number = 0;
  {
    const SignalCleanup::Creation creation;
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    error_number = errno;
    if (fd >= 0) cleanup_.enter(pattern);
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
  cleanup_.release();
}

}  // namespace xv
