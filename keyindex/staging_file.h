// The staging file "tmp.xxx": the index records of one conversion, written
// as they are read and copied behind the tables at the end.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "atomic_file.h"
#include "input_file.h"
#include "status.h"

namespace xv::keyindex {

// The staging file: deleted if left over, created empty for reading and
// writing, and always removed again at the end of the conversion.
class StagingFile {
 public:
  explicit StagingFile(std::string path) : path_(std::move(path)) {}
  ~StagingFile() { remove(); }

  Status create() {
    ::unlink(path_.c_str());
    file_.reset(std::fopen(path_.c_str(), "w+b"));
    if (!file_) return Status::error(system_error_message("cannot create staging file", path_, errno));
    created_ = true;
    return {};
  }

  std::FILE* get() const { return file_.get(); }
  const std::string& path() const { return path_; }

  // Closes and deletes the file; false when it could not be deleted.
  bool remove() {
    file_.reset();
    if (!created_) return true;
    created_ = false;
    return ::unlink(path_.c_str()) == 0;
  }

 private:
  std::string path_;
  FilePtr file_;
  bool created_ = false;
};

}  // namespace xv::keyindex
