#include "common/platform/read_only_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace xv::platform {

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      owned_(std::exchange(other.owned_, false)),
      name_(std::move(other.name_)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    owned_ = std::exchange(other.owned_, false);
    name_ = std::move(other.name_);
  }
  return *this;
}

Status ReadOnlyFile::open(const std::string& path) {
  close();
  name_ = path;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return Status::from_errno("cannot open", path);
  owned_ = true;
  return {};
}

Status ReadOnlyFile::read(void* into, std::size_t size, std::size_t& got) const {
  got = 0;
  for (;;) {
    const ssize_t n = ::read(fd_, into, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return {};
    }
    if (errno != EINTR) return Status::from_errno("cannot read", name_);
  }
}

Status ReadOnlyFile::read_at(std::uint64_t offset, void* into, std::size_t size,
                             std::size_t& got) const {
  got = 0;
  for (;;) {
    const ssize_t n = ::pread(fd_, into, size, static_cast<off_t>(offset));
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return {};
    }
    if (errno != EINTR) return Status::from_errno("cannot read", name_);
  }
}

void ReadOnlyFile::close() {
  if (fd_ >= 0 && owned_) ::close(fd_);
  fd_ = -1;
  owned_ = false;
}

}  // namespace xv::platform
