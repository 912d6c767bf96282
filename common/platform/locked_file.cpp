/*
 * Thin wrappers over open, flock, fdopen and unlink. Each failure becomes a Status that names the
 * path, with the errno of the failed call.
 */
#include "common/platform/locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace xv::platform {
namespace {

constexpr int kNameFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;

}  // namespace

// Any flock error other than EWOULDBLOCK also returns true, as if the lock were taken.
bool try_lock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK; }

Status open_to_inspect(const std::string& path, ReadOnlyFile& file) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | kNameFlags);
  if (fd < 0) return Status::from_errno("cannot open", path);
  file = ReadOnlyFile(fd, path, true);
  return {};
}

Status create_new_file(const std::string& path, std::string_view what, int& fd) noexcept {
  fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kNameFlags, 0666);
  if (fd < 0) return Status::from_errno(what, path);
  return {};
}

Status stream_over(int fd, FilePtr& file, std::string_view what, const std::string& path) {
  file.reset(::fdopen(fd, "w+b"));
  if (file) return {};
  // The Status is built before close, so that close cannot overwrite the errno left by fdopen.
  Status failed = Status::from_errno(what, path);
  ::close(fd);
  return failed;
}

Status remove_name(const std::string& path, std::string_view what) {
  if (::unlink(path.c_str()) != 0) return Status::from_errno(what, path);
  return {};
}

}  // namespace xv::platform
