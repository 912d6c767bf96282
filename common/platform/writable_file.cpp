#include "common/platform/writable_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace xv::platform {

DescriptorFile::DescriptorFile(DescriptorFile&& other) noexcept
    : WritableFile(std::move(other)),
      fd_(std::exchange(other.fd_, -1)),
      owned_(std::exchange(other.owned_, false)) {}

DescriptorFile& DescriptorFile::operator=(DescriptorFile&& other) noexcept {
  if (this != &other) {
    static_cast<void>(close());
    WritableFile::operator=(std::move(other));
    fd_ = std::exchange(other.fd_, -1);
    owned_ = std::exchange(other.owned_, false);
  }
  return *this;
}

DescriptorFile::~DescriptorFile() { static_cast<void>(close()); }

DescriptorFile::Kind DescriptorFile::kind() const {
  struct stat status {};
  if (fd_ < 0 || ::fstat(fd_, &status) != 0) return Kind::other;
  if (S_ISREG(status.st_mode)) return Kind::regular;
  if (S_ISFIFO(status.st_mode)) return Kind::pipe;
  return Kind::other;
}

namespace {

// Writes all `size` bytes with `write_some(from, count, done)` (one write(2)
// or pwrite(2) of at most `count` bytes at `from`, `done` bytes in): again
// after EINTR and after a short write. The errno of a failed call, EIO for
// a call that wrote nothing.
template <typename WriteSome>
int write_all(const void* bytes, std::size_t size, WriteSome write_some) {
  const char* const from = static_cast<const char*>(bytes);
  for (std::size_t done = 0; done < size;) {
    const ssize_t written = write_some(from + done, size - done, done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace

Status DescriptorFile::append(const void* bytes, std::size_t size) {
  const int failed =
      write_all(bytes, size, [this](const char* from, std::size_t count, std::size_t) {
        return ::write(fd_, from, count);
      });
  if (failed == 0) return {};
  return Status::system_error("cannot write", name(), failed);
}

Status DescriptorFile::write_at(std::uint64_t offset, const void* bytes, std::size_t size) {
  const int failed =
      write_all(bytes, size, [&](const char* from, std::size_t count, std::size_t done) {
        return ::pwrite(fd_, from, count, static_cast<off_t>(offset + done));
      });
  if (failed == 0) return {};
  return Status::system_error("cannot write", name(), failed);
}

Status DescriptorFile::seek(std::uint64_t offset) {
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return write_failed();
  return {};
}

std::int64_t DescriptorFile::position() const { return ::lseek(fd_, 0, SEEK_CUR); }

Status DescriptorFile::sync() {
  if (::fsync(fd_) != 0) return write_failed();
  return {};
}

Status DescriptorFile::close() {
  const int fd = std::exchange(fd_, -1);
  if (!std::exchange(owned_, false) || fd < 0) return {};
  // Linux closes the descriptor even when close() fails: no retry.
  if (::close(fd) != 0) return write_failed();
  return {};
}

Status StreamFile::append(const void* bytes, std::size_t size) {
  errno = 0;
  if (std::fwrite(bytes, 1, size, stream_) != size) return write_failed();
  return {};
}

Status StreamFile::flush() {
  errno = 0;
  if (std::fflush(stream_) != 0) return write_failed();
  return {};
}

}  // namespace xv::platform
