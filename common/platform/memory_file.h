// An anonymous file in memory (memfd): written through a stream like any
// file, then mapped read-only. Nothing appears in any folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/platform/input_file.h"
#include "common/status.h"

namespace xv::platform {

class MemoryFile {
 public:
  MemoryFile() = default;
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile();

  // Creates the empty file and a stream open for reading and writing;
  // `name` shows in /proc and in messages.
  Status create(const std::string& name);

  std::FILE* stream() const { return stream_.get(); }
  // The file's own descriptor (the stream has a duplicate of it, sharing
  // its position), for writing without the stream's buffer.
  int descriptor() const { return fd_; }
  const std::string& name() const { return name_; }

  // Empties the file and puts the stream back at its start.
  Status truncate();

  // Flushes and closes the stream and maps the whole file read-only; the
  // bytes stay valid as long as this object.
  Status map();
  std::string_view bytes() const { return bytes_; }

 private:
  std::string name_;
  int fd_ = -1;
  FilePtr stream_;
  void* mapping_ = nullptr;
  std::string_view bytes_;
};

}  // namespace xv::platform
