/*
 * A MemoryFile is a memfd with a stdio stream over a duplicate of its descriptor. The owner writes
 * through the stream, may empty it with truncate, then calls map. map flushes and closes the
 * stream and maps the final size read-only.
 */
#include "common/platform/memory_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/status.h"

namespace xv::platform {

MemoryFile::~MemoryFile() {
  stream_.reset();
  if (mapping_ != nullptr) ::munmap(mapping_, bytes_.size());
  if (fd_ >= 0) ::close(fd_);
}

Status MemoryFile::create(const std::string& name) {
  name_ = name;
  fd_ = ::memfd_create(name.c_str(), MFD_CLOEXEC);
  if (fd_ < 0) return Status::from_errno("cannot create", name);
  const int stream_fd = ::dup(fd_);
  if (stream_fd >= 0) stream_.reset(::fdopen(stream_fd, "w+b"));
  if (!stream_) {
    Status failed = Status::from_errno("cannot open", name);
    if (stream_fd >= 0) ::close(stream_fd);
    return failed;
  }
  return {};
}

Status MemoryFile::truncate() {
  // errno is cleared so that a failure which sets none is not reported with an older error number.
  errno = 0;
  // Flushing before ftruncate keeps buffered bytes from landing after the emptying. The rewind
  // makes the next write start at offset 0.
  if (std::fflush(stream_.get()) != 0 || ::ftruncate(fd_, 0) != 0 ||
      std::fseek(stream_.get(), 0, SEEK_SET) != 0) {
    return Status::from_errno("cannot empty", name_);
  }
  return {};
}

Status MemoryFile::map() {
  errno = 0;
  if (stream_ && std::fflush(stream_.get()) != 0) {
    return Status::from_errno("cannot write", name_);
  }
  stream_.reset();
  struct stat status {};
  if (::fstat(fd_, &status) != 0) return Status::from_errno("cannot read", name_);
  const auto size = static_cast<std::size_t>(status.st_size);
  // An empty file is not mapped, and bytes() stays empty.
  if (size == 0) return {};
  void* const p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) return Status::from_errno("cannot map", name_);
  mapping_ = p;
  bytes_ = std::string_view(static_cast<const char*>(p), size);
  return {};
}

}  // namespace xv::platform
