// Whether two names lead to one file.
//
// Names are compared by the file they lead to (the device and inode numbers
// the file system gives it), not as strings: a hard link, a symbolic link,
// "./x" and "x" all lead to the same file. A program that reads one file and
// writes another checks this before it writes anything, so that an output
// named like its input cannot destroy the input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace xv {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file `path` leads to, through symbolic links; nullopt when it leads to
// none.
std::optional<FileIdentity> file_identity(const std::string& path);
// The file open as `fd`; nullopt when fd is not open.
std::optional<FileIdentity> file_identity(int fd);

// True when both names lead to one existing file.
bool same_file(const std::string& a, const std::string& b);
// True when `path` leads to the file open as `fd`.
bool names_open_file(const std::string& path, int fd);
// True when `path` leads to this process's standard output: /dev/stdout, or
// a name of the file or terminal it goes to.
bool is_standard_output(const std::string& path);

}  // namespace xv
