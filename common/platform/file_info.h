// What a name or an open file is: its kind, size and modification time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "common/status.h"

namespace xv::platform {

enum class FileKind { regular, directory, pipe, other };  // pipe: a pipe or a FIFO

struct FileInfo {
  FileKind kind = FileKind::other;
  std::uint64_t size = 0;        // in bytes (meaningful for a regular file)
  std::int64_t modified_ns = 0;  // last modification, nanoseconds since the epoch
  std::uint64_t device = 0;      // with the inode number, which file it is
  std::uint64_t inode = 0;
  // Equal: the same file, of the same kind and size, not modified since.
  bool operator==(const FileInfo&) const = default;
};

// What `path` leads to, through symbolic links. On failure the Status says
// "cannot open <path>: <why>" with the error number (ENOENT, ENOTDIR,
// EACCES, ...).
Status file_info(const std::string& path, FileInfo& info);
// The file open as `fd` (or as `stream`'s descriptor); nullopt when there is
// none or it cannot be asked.
std::optional<FileInfo> file_info(int fd);
std::optional<FileInfo> file_info(std::FILE* stream);

// True when `path` leads to a folder; exists(): to anything.
bool is_directory(const std::string& path);
bool exists(const std::string& path);
// True when `stream` is open on a terminal.
bool is_terminal(std::FILE* stream);

// The position of the descriptor `fd`; nullopt where it has none (a pipe).
std::optional<std::uint64_t> file_position(int fd);
// The size of a memory page.
std::size_t page_size();

}  // namespace xv::platform
