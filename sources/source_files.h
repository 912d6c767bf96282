// The files of a source, held open for reading while it is read: to tell
// an output path that names one of them (writing it would destroy the
// source) and a file that another program changes meanwhile (what was read
// may then be neither the old file nor the new one).
#pragma once

#include <string>
#include <vector>

#include "common/platform/file_info.h"
#include "common/platform/read_only_file.h"
#include "sources/dictionary_export.h"

namespace xv::sources {

// Opens `path` into `file` as a source is opened; or fails with the folder
// that does not exist (3044), the file that does not exist (3024), or a file
// that cannot be read or is a folder (3051).
ExportResult open_source_file(const std::string& path, platform::ReadOnlyFile& file);

class SourceFiles {
 public:
  SourceFiles() = default;
  ~SourceFiles() = default;
  SourceFiles(const SourceFiles&) = delete;
  SourceFiles& operator=(const SourceFiles&) = delete;

  // Opens the source's main file read-only (open_source_file()).
  ExportResult open(const std::string& path);
  // Watches `path` too (a file read beside the main one) when it exists.
  void watch_if_present(const std::string& path);

  // The main file's descriptor.
  int fd() const { return files_.empty() ? -1 : files_.front().file.descriptor(); }
  // Up to `n` bytes from the start of the main file.
  std::string first_bytes(std::size_t n) const;

  // Whether `path` leads to one of the files.
  bool is_one_of(const std::string& path) const;
  // Whether every file still has the size, modification time and inode it
  // had when it was opened.
  bool unchanged() const;

 private:
  struct File {
    platform::ReadOnlyFile file;
    platform::FileInfo opened;  // when it was opened
  };
  std::vector<File> files_;
};

}  // namespace xv::sources
