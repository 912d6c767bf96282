// Opening the files the programs read.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "common/status.h"

namespace xv {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};

// An owning stream, closed when it goes out of scope.
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` for reading as raw bytes into `file`. A directory is refused
// with EISDIR (fopen opens one, and only the first read would fail). On
// failure `file` is null and the Status says "cannot open <path>: ...".
Status open_input_file(const std::string& path, FilePtr& file);

}  // namespace xv
