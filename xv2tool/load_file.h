// Reading a whole file into memory.
#pragma once

#include <string>

namespace xv::xv2tool {

// Reads the file at `path` into `bytes`; on failure returns false and sets
// `error` to a message naming the path and the reason.
bool load_file(const std::string& path, std::string& bytes, std::string& error);

}  // namespace xv::xv2tool
