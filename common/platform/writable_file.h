// Files the programs write, as the system calls see them.
//
// A WritableFile takes bytes at its position and says how a write failed
// (the errno of the failing call, taken at that call). DescriptorFile writes
// with write(2) and pwrite(2) on a descriptor, with no buffer in between:
// its writers gather whole blocks themselves, and a descriptor written in
// two ways at once (through a stdio stream and behind its back) is what
// this avoids. StreamFile is a stdio stream as a WritableFile, for streams
// that have no descriptor of their own (memory streams).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace xv::platform {

class WritableFile {
 public:
  virtual ~WritableFile() = default;

  // Writes all `size` bytes at the file's position, which moves behind them.
  // 0, or the errno of the failure.
  virtual int append(const void* bytes, std::size_t size) = 0;

  // Hands what is buffered to the system; 0, or the errno of the failure.
  virtual int flush() { return 0; }

  // The file's descriptor, through which the kernel can help (copying,
  // starting the disk write, syncing), or -1.
  virtual int descriptor() const { return -1; }
};

class DescriptorFile final : public WritableFile {
 public:
  enum class Kind { regular, pipe, other };

  DescriptorFile() = default;
  // `owned`: the descriptor is closed by close() and the destructor;
  // otherwise it stays the caller's.
  explicit DescriptorFile(int fd, bool owned = false) : fd_(fd), owned_(owned) {}
  DescriptorFile(DescriptorFile&& other) noexcept;
  DescriptorFile& operator=(DescriptorFile&& other) noexcept;
  ~DescriptorFile() override;

  bool is_open() const { return fd_ >= 0; }
  int descriptor() const override { return fd_; }
  // What the descriptor names (regular file, pipe or FIFO, anything else).
  Kind kind() const;

  int append(const void* bytes, std::size_t size) override;
  // Writes all `size` bytes at `offset`, leaving the position alone.
  int write_at(std::uint64_t offset, const void* bytes, std::size_t size);
  // Moves the position to `offset`.
  int seek(std::uint64_t offset);
  // The position, or -1 (with errno set) where there is none (a pipe).
  std::int64_t position() const;
  // fsync(2).
  int sync();
  // Closes an owned descriptor (a borrowed one is only forgotten).
  int close();

 private:
  int fd_ = -1;
  bool owned_ = false;
};

class StreamFile final : public WritableFile {
 public:
  explicit StreamFile(std::FILE* stream) : stream_(stream) {}

  int append(const void* bytes, std::size_t size) override;
  int flush() override;

 private:
  std::FILE* stream_;
};

}  // namespace xv::platform
