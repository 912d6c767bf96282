#include "keyindex/staging_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/platform/atomic_file.h"
#include "common/platform/file_identity.h"

namespace xv::keyindex {
namespace {

constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

Status in_use(const std::string& path) {
  return Status::error("the staging file " + path +
                       " is in use by another keyindex in this folder; run one keyindex per "
                       "folder at a time");
}

// Takes the lock of `fd`; false only when another process holds it (a file
// system without locks is taken as it is).
bool take_lock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK; }

}  // namespace

Status StagingFile::remove_leftover() {
  // Opened without following a link and without waiting for a device or
  // FIFO, only to look at it and to take its lock.
  const Descriptor leftover{::open(path_.c_str(), O_RDONLY | O_NONBLOCK | kOpenFlags)};
  if (leftover.fd < 0 && errno == ENOENT) return {};
  struct stat status {};
  if (leftover.fd >= 0 && ::fstat(leftover.fd, &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      return Status::system_error("cannot create staging file", path_, EISDIR);
    }
    if (S_ISREG(status.st_mode) && !take_lock(leftover.fd)) return in_use(path_);
  }
  // The leftover (a file, a link, anything by that name) is removed while
  // its lock is held here, so that no running conversion loses its file.
  if (::unlink(path_.c_str()) != 0) {
    Status failed = Status::from_errno("cannot remove the leftover staging file", path_);
    if (failed.error_number() != ENOENT) return failed;
  }
  return {};
}

Status StagingFile::create() {
  static_cast<void>(remove());  // a file of an earlier create(), if any
  if (Status s = remove_leftover(); !s) return s;
  int fd = -1;
  int error_number = 0;  // taken as a number: the creation window allocates nothing
  {
    const SignalCleanup::Creation creation;
    fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0666);
    error_number = errno;
    if (fd >= 0) cleanup_.enter(path_);
  }
  if (fd < 0) {
    // EEXIST: another keyindex made it since the leftover was removed.
    if (error_number == EEXIST) return in_use(path_);
    return Status::system_error("cannot create staging file", path_, error_number);
  }
  file_.reset(::fdopen(fd, "w+b"));
  if (!file_) {
    Status failed = Status::from_errno("cannot create staging file", path_);
    ::close(fd);
    ::unlink(path_.c_str());
    cleanup_.release();
    return failed;
  }
  // Another keyindex that found the file before its lock was taken here
  // takes it for a leftover and removes it: then this conversion gives way
  // (without removing anything itself).
  if (!take_lock(fd) || !names_open_file(path_, fd)) {
    file_.reset();
    cleanup_.release();
    return in_use(path_);
  }
  created_ = true;
  return {};
}

Status StagingFile::remove() {
  if (!created_) {
    file_.reset();
    return {};
  }
  created_ = false;
  Status removed;
  // Removed while the lock is held, and only while the name leads to it.
  if (!names_open_file(path_, ::fileno(file_.get()))) {
    removed = Status::error("cannot remove the staging file " + path_ +
                            ": it was removed or replaced by another program during the "
                            "conversion");
  } else if (::unlink(path_.c_str()) != 0) {
    removed = Status::from_errno("cannot remove the staging file", path_);
  }
  file_.reset();
  cleanup_.release();
  return removed;
}

}  // namespace xv::keyindex
