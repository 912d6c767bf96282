// Files that one process at a time holds, by an advisory lock (flock), and
// the calls that make and remove them under a fixed name in a shared folder
// without being led astray by whatever else has that name.
#pragma once

#include <string>
#include <string_view>

#include "common/platform/input_file.h"
#include "common/platform/read_only_file.h"
#include "common/status.h"

namespace xv::platform {

// Takes the lock of the file open as `fd` without waiting; false only when
// another process holds it (a file system without locks counts as taken).
bool try_lock(int fd);

// Opens `path` only to look at it and to take its lock: read-only, without
// following a final symbolic link and without waiting for a device or a
// FIFO. Failure: "cannot open <path>: <why>" (ENOENT when nothing is there).
Status open_to_inspect(const std::string& path, ReadOnlyFile& file);

// Creates `path` for reading and writing, failing when anything has that
// name, a symbolic link included (error number EEXIST). Sets `fd` to the
// descriptor, -1 on failure: "<what> <path>: <why>". Allocates nothing when
// it succeeds, so it may run within a SignalCleanup::Creation.
Status create_new_file(const std::string& path, std::string_view what, int& fd) noexcept;

// A stream for reading and writing ("w+b") over the
// descriptor `fd`, which it takes; on failure the descriptor is closed and
// the Status is "<what> <path>: <why>".
Status stream_over(int fd, FilePtr& file, std::string_view what, const std::string& path);

// Removes the name `path` (a link, never the file it leads to). Failure:
// "<what> <path>: <why>".
Status remove_name(const std::string& path, std::string_view what);

}  // namespace xv::platform
