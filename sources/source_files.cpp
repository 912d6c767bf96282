#include "sources/source_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/platform/file_identity.h"
#include "sources/export_errors.h"

namespace xv::sources {

namespace {

std::string parent_folder(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool is_folder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool same_state(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_ino == b.st_ino && a.st_dev == b.st_dev &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

SourceFiles::~SourceFiles() {
  for (const File& f : files_) ::close(f.fd);
}

ExportResult open_source_file(const std::string& path, int& fd) {
  fd = -1;
  if (path.empty()) return file_not_found_error(path);  // no errno to go by
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    const int error_number = errno;  // before is_folder() runs a stat of its own
    if ((error_number == ENOENT && !is_folder(parent_folder(path))) || error_number == ENOTDIR) {
      return folder_not_found_error(parent_folder(path));
    }
    return error_number == EACCES ? cannot_open_error(path) : file_not_found_error(path);
  }
  if (S_ISDIR(info.st_mode)) return cannot_open_error(path);
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return cannot_open_error(path);
  return {};
}

ExportResult SourceFiles::open(const std::string& path) {
  int fd = -1;
  if (ExportResult opened = open_source_file(path, fd); !opened.ok()) return opened;
  File file{fd, path, {}};
  ::fstat(fd, &file.opened);
  files_.insert(files_.begin(), file);
  return {};
}

void SourceFiles::watch_if_present(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  File file{fd, path, {}};
  ::fstat(fd, &file.opened);
  files_.push_back(file);
}

std::string SourceFiles::first_bytes(std::size_t n) const {
  std::string bytes(n, '\0');
  std::size_t got = 0;
  while (fd() >= 0 && got < n) {
    const ssize_t r = ::pread(fd(), bytes.data() + got, n - got, static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  bytes.resize(got);
  return bytes;
}

bool SourceFiles::is_one_of(const std::string& path) const {
  for (const File& f : files_) {
    if (names_open_file(path, f.fd)) return true;
  }
  return false;
}

bool SourceFiles::unchanged() const {
  for (const File& f : files_) {
    struct stat now {};
    struct stat by_name {};
    if (::fstat(f.fd, &now) != 0 || !same_state(now, f.opened)) return false;
    // Replaced under its name (written to a new file, renamed over it):
    // readers that open the file by name would read the new one.
    if (::stat(f.path.c_str(), &by_name) != 0 || !same_state(by_name, f.opened)) return false;
  }
  return true;
}

}  // namespace xv::sources
