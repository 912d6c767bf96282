#include "load_file.h"

#include <cerrno>
#include <cstdio>

#include "atomic_file.h"
#include "input_file.h"

namespace xv::xv2tool {

bool load_file(const std::string& path, std::string& bytes, std::string& error) {
  int error_number = 0;
  const FilePtr file = open_input_file(path, error_number);
  if (!file) {
    error = error_number == EISDIR ? "cannot read " + path + ": it is a directory"
                                   : system_error_message("cannot open", path, error_number);
    return false;
  }
  bytes.clear();
  char buffer[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, n);
  if (std::ferror(file.get())) {
    error = system_error_message("cannot read", path, errno);
    return false;
  }
  return true;
}

}  // namespace xv::xv2tool
