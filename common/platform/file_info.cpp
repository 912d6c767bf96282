/*
 * Fills a FileInfo from stat or fstat through the single conversion info_of. It answers the
 * smaller questions (folder, existence, terminal, position, page size) with one system call each.
 */
#include "common/platform/file_info.h"

#include <sys/stat.h>
#include <unistd.h>

namespace xv::platform {
namespace {

FileInfo info_of(const struct stat& status) {
  FileInfo info;
  // Devices, sockets and every other kind keep the default FileKind::other.
  if (S_ISREG(status.st_mode)) {
    info.kind = FileKind::regular;
  } else if (S_ISDIR(status.st_mode)) {
    info.kind = FileKind::directory;
  } else if (S_ISFIFO(status.st_mode)) {
    info.kind = FileKind::pipe;
  }
  // A negative st_size becomes 0, so the unsigned size cannot wrap.
  info.size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
  // Seconds and nanoseconds join into one count: 2 s and 500 ns give 2'000'000'500.
  info.modified_ns = std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
  info.device = status.st_dev;
  info.inode = status.st_ino;
  return info;
}

}  // namespace

Status file_info(const std::string& path, FileInfo& info) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return Status::from_errno("cannot open", path);
  info = info_of(status);
  return {};
}

std::optional<FileInfo> file_info(int fd) {
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0) return std::nullopt;
  return info_of(status);
}

std::optional<FileInfo> file_info(std::FILE* stream) {
  return stream == nullptr ? std::nullopt : file_info(::fileno(stream));
}

bool is_directory(const std::string& path) {
  FileInfo info;
  // Any stat failure, a missing name included, counts as not a directory.
  return file_info(path, info).ok() && info.kind == FileKind::directory;
}

bool exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

bool is_terminal(std::FILE* stream) { return stream != nullptr && ::isatty(::fileno(stream)) == 1; }

std::optional<std::uint64_t> file_position(int fd) {
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  if (position < 0) return std::nullopt;
  return static_cast<std::uint64_t>(position);
}

std::size_t page_size() {
  const long page = ::sysconf(_SC_PAGESIZE);
  // A failed or nonpositive sysconf answer falls back to 4096 bytes.
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

}  // namespace xv::platform
