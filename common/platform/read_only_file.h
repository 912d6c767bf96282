// A file open for reading through its descriptor.
//
// Reads go straight to the system, with no buffer in between; a failure is
// a Status that names the file ("cannot read <name>: <why>") and carries
// the errno of the failing call. A read interrupted by a signal is retried.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/platform/file_info.h"
#include "common/status.h"

namespace xv::platform {

class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  // A descriptor opened elsewhere, named `name` in messages; `owned`: closed
  // by close() and the destructor, otherwise left to the caller.
  ReadOnlyFile(int fd, std::string name, bool owned = false)
      : fd_(fd), owned_(owned), name_(std::move(name)) {}
  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ~ReadOnlyFile() { close(); }

  // Opens `path`; "cannot open <path>: <why>" when it cannot.
  Status open(const std::string& path);

  bool is_open() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }
  const std::string& name() const { return name_; }

  // What the file is now; nullopt when that cannot be asked.
  std::optional<FileInfo> info() const { return file_info(fd_); }

  // Reads up to `size` bytes at the file's position into `into`; `got` is
  // how many (0 at the end of the file).
  Status read(void* into, std::size_t size, std::size_t& got) const;
  // The same at `offset`, leaving the position alone.
  Status read_at(std::uint64_t offset, void* into, std::size_t size, std::size_t& got) const;

  // Closes an owned descriptor (a borrowed one is only forgotten).
  void close();

 private:
  int fd_ = -1;
  bool owned_ = false;
  std::string name_;
};

}  // namespace xv::platform
