// Files the programs write, as the system calls see them.
//
// A WritableFile takes bytes at its position; a failure is a Status that
// names the file ("cannot write <name>: <why>") and carries the errno of the
// failing call, taken at that call. DescriptorFile writes with write(2) and
// pwrite(2) on a descriptor, with no buffer in between: its writers gather
// whole blocks themselves, and a descriptor written in two ways at once
// (through a stdio stream and behind its back) is what this avoids.
// StreamFile is a stdio stream as a WritableFile, for streams that have no
// descriptor of their own (memory streams).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "common/status.h"

namespace xv::platform {

class WritableFile {
 public:
  virtual ~WritableFile() = default;

  // The name failures give: a path, or words such as "the key index in memory".
  const std::string& name() const { return name_; }

  // Writes all `size` bytes at the file's position, which moves behind them.
  virtual Status append(const void* bytes, std::size_t size) = 0;

  // Hands what is buffered to the system.
  virtual Status flush() { return {}; }

  // The file's descriptor, through which the kernel can help (copying,
  // starting the disk write, syncing), or -1.
  virtual int descriptor() const { return -1; }

 protected:
  WritableFile() = default;
  explicit WritableFile(std::string name) : name_(std::move(name)) {}
  WritableFile(WritableFile&&) = default;
  WritableFile& operator=(WritableFile&&) = default;

  // "cannot write <name>: <why>", with the errno of the call that has just failed.
  Status write_failed() const { return Status::from_errno("cannot write", name_); }

 private:
  std::string name_;
};

class DescriptorFile final : public WritableFile {
 public:
  enum class Kind { regular, pipe, other };

  DescriptorFile() = default;
  // `owned`: the descriptor is closed by close() and the destructor;
  // otherwise it stays the caller's.
  DescriptorFile(int fd, std::string name, bool owned = false)
      : WritableFile(std::move(name)), fd_(fd), owned_(owned) {}
  DescriptorFile(DescriptorFile&& other) noexcept;
  DescriptorFile& operator=(DescriptorFile&& other) noexcept;
  ~DescriptorFile() override;

  bool is_open() const { return fd_ >= 0; }
  int descriptor() const override { return fd_; }
  // What the descriptor names (regular file, pipe or FIFO, anything else).
  Kind kind() const;

  Status append(const void* bytes, std::size_t size) override;
  // Writes all `size` bytes at `offset`, leaving the position alone.
  Status write_at(std::uint64_t offset, const void* bytes, std::size_t size);
  // Moves the position to `offset`.
  Status seek(std::uint64_t offset);
  // The position, or -1 (with errno set) where there is none (a pipe).
  std::int64_t position() const;
  // fsync(2).
  Status sync();
  // Closes an owned descriptor (a borrowed one is only forgotten); a failed
  // close(2) can be the first news of a failed write.
  Status close();

 private:
  int fd_ = -1;
  bool owned_ = false;
};

class StreamFile final : public WritableFile {
 public:
  StreamFile(std::FILE* stream, std::string name)
      : WritableFile(std::move(name)), stream_(stream) {}

  Status append(const void* bytes, std::size_t size) override;
  Status flush() override;

 private:
  std::FILE* stream_;
};

}  // namespace xv::platform
