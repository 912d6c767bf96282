#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace xv {
namespace {

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

std::string system_error_message(const std::string& what, const std::string& path,
                                 int error_number) {
  return what + " " + path + ": " + std::strerror(error_number);
}

bool AtomicFile::fail(const std::string& what, int error_number) {
  error_ = system_error_message(what, target_, error_number);
  discard();
  return false;
}

bool AtomicFile::open(const std::string& target) {
  discard();
  target_ = target;
  error_.clear();

  // A device or pipe (/dev/full, /dev/stdout, a FIFO) is written directly:
  // renaming a file over it would replace the device itself.
  struct stat status {};
  if (::stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
      !S_ISDIR(status.st_mode)) {
    stream_ = std::fopen(target.c_str(), "wb");
    if (stream_ == nullptr) {
      error_ = system_error_message("cannot open", target, errno);
      return false;
    }
    direct_ = true;
    return true;
  }

  const std::string::size_type slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string pattern = folder + "." + name + ".tmp-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');

  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    error_ = system_error_message("cannot create", target, e);
    return false;
  }
  temporary_ = buffer.data();
  // mkstemp creates the file private (0600); give it the mode a plain
  // fopen would have given the target.
  ::fchmod(fd, 0666 & ~current_umask());
  stream_ = ::fdopen(fd, "w+b");
  if (stream_ == nullptr) {
    const int e = errno;
    ::close(fd);
    return fail("cannot create", e);
  }
  return true;
}

bool AtomicFile::commit() {
  if (stream_ == nullptr) {
    if (error_.empty()) error_ = "cannot write " + target_ + ": file is not open";
    return false;
  }
  errno = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) {
    return fail("cannot write", errno != 0 ? errno : EIO);
  }
  if (direct_) {
    std::FILE* stream = stream_;
    stream_ = nullptr;
    direct_ = false;
    if (std::fclose(stream) != 0) {
      error_ = system_error_message("cannot write", target_, errno);
      return false;
    }
    return true;
  }
  if (durability_ == Durability::synced && ::fsync(::fileno(stream_)) != 0 && errno != EINVAL &&
      errno != EROFS) {
    return fail("cannot write", errno);
  }
  std::FILE* stream = stream_;
  stream_ = nullptr;
  if (std::fclose(stream) != 0) {
    const int e = errno;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    error_ = system_error_message("cannot write", target_, e);
    return false;
  }
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int e = errno;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    error_ = system_error_message("cannot replace", target_, e);
    return false;
  }
  temporary_.clear();
  return true;
}

void AtomicFile::discard() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  direct_ = false;
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace xv
