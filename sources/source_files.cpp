/*
 * Opens a source's main file and any files read beside it, recording each one's FileInfo at
 * opening. open() puts the main file at the front of files_ and watch_if_present() appends, so the
 * front is the main file whichever is called first. first_bytes() reads only the front file.
 * is_one_of() and unchanged() check every file.
 */
#include "sources/source_files.h"

#include <cerrno>

#include "common/base_name.h"
#include "common/platform/file_identity.h"
#include "sources/export_errors.h"

namespace xv::sources {

ExportResult open_source_file(const std::string& path, platform::ReadOnlyFile& file) {
  // An empty path is reported as a missing file without asking the system.
  if (path.empty()) return file_not_found_error(path);  // no errno to go by
  platform::FileInfo info;
  if (const Status named = platform::file_info(path, info); !named) {
    const int error_number = named.error_number();
    // A missing file whose parent folder is missing, or a path running through something that is
    // not a folder, is reported as the missing folder instead.
    if ((error_number == ENOENT && !platform::is_directory(std::string(parent_folder(path)))) ||
        error_number == ENOTDIR) {
      return folder_not_found_error(std::string(parent_folder(path)));
    }
    // Only EACCES counts as "cannot open"; any other error number is reported as a missing file.
    return error_number == EACCES ? cannot_open_error(path) : file_not_found_error(path);
  }
  // A folder is refused here rather than left to the open.
  if (info.kind == platform::FileKind::directory) return cannot_open_error(path);
  if (!file.open(path)) return cannot_open_error(path);
  return {};
}

ExportResult SourceFiles::open(const std::string& path) {
  File file;
  if (ExportResult opened = open_source_file(path, file.file); !opened.ok()) return opened;
  // When the open file's info cannot be had, a default FileInfo is recorded, and unchanged()
  // compares against that.
  file.opened = file.file.info().value_or(platform::FileInfo{});
  files_.insert(files_.begin(), std::move(file));
  return {};
}

void SourceFiles::watch_if_present(const std::string& path) {
  File file;
  // A file that is missing or cannot be opened is simply not watched, with no error.
  if (!file.file.open(path)) return;
  file.opened = file.file.info().value_or(platform::FileInfo{});
  files_.push_back(std::move(file));
}

std::string SourceFiles::first_bytes(std::size_t n) const {
  std::string bytes(n, '\0');
  std::size_t got = 0;
  while (!files_.empty() && got < n) {
    std::size_t r = 0;
    // Short reads continue at offset `got`; end of file (r == 0) or a failed read stops early, so
    // a 10-byte file asked for 16 bytes gives 10.
    if (!files_.front().file.read_at(got, bytes.data() + got, n - got, r) || r == 0) break;
    got += r;
  }
  bytes.resize(got);
  return bytes;
}

bool SourceFiles::is_one_of(const std::string& path) const {
  for (const File& f : files_) {
    // Matched against the open descriptor, not the path's text, so another name for the same file,
    // such as a symlink, counts.
    if (names_open_file(path, f.file.descriptor())) return true;
  }
  return false;
}

bool SourceFiles::unchanged() const {
  for (const File& f : files_) {
    if (f.file.info() != f.opened) return false;
    // Replaced under its name (written to a new file, renamed over it):
    // readers that open the file by name would read the new one.
    platform::FileInfo by_name;
    // The name is looked up afresh: the open descriptor can still show the old file after a new
    // one has been renamed over it.
    if (!platform::file_info(f.file.name(), by_name) || by_name != f.opened) return false;
  }
  return true;
}

}  // namespace xv::sources
