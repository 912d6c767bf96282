/*
 * Reads whole files into memory, tells files from folders, and strips a suffix from a path while
 * ignoring the path's letter case.
 */
#include "sources/formats/file_bytes.h"

#include <cerrno>
#include <cstdio>

#include "common/platform/file_info.h"
#include "common/platform/input_file.h"

namespace xv::sources {

Status read_file_bytes(const std::string& path, std::string& bytes) {
  bytes.clear();
  FilePtr file;
  if (Status status = open_input_file(path, file); !status) return status;
  char buffer[1 << 16];
  for (;;) {
    // Reset so that a read error is reported with this fread's errno and not one left by an
    // earlier call.
    errno = 0;
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, n);
    // A short read means end of file or an error; ferror tells which, and on error `bytes` keeps
    // what was read before it.
    if (n < sizeof buffer) {
      if (std::ferror(file.get())) return Status::from_errno("cannot read", path);
      break;
    }
  }
  return {};
}

bool is_file(const std::string& path) {
  platform::FileInfo info;
  return platform::file_info(path, info).ok() && info.kind != platform::FileKind::directory;
}

std::string without_suffix(const std::string& path, const std::string& suffix) {
  if (path.size() < suffix.size()) return path;
  const std::size_t at = path.size() - suffix.size();
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = path[at + i];
    // Only the path's letters are folded, so `suffix` must be lower case to match:
    // without_suffix("a.DICT", ".dict") gives "a".
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return path;
  }
  return path.substr(0, at);
}

}  // namespace xv::sources
