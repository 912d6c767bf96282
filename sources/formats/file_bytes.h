// Whole files read into memory, and the naming of a file beside another.
#pragma once

#include <string>

#include "common/status.h"

namespace xv::sources {

// Reads all of `path` into `bytes`. Errors: "cannot open PATH: ..." or
// "cannot read PATH: ..." with the errno of the failed call.
Status read_file_bytes(const std::string& path, std::string& bytes);

// True when `path` names an existing file (not a folder).
bool is_file(const std::string& path);

// `path` without `suffix` when it ends with it (compared without regard
// to ASCII case), else `path` itself.
std::string without_suffix(const std::string& path, const std::string& suffix);

}  // namespace xv::sources
