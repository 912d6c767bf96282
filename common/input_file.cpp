#include "input_file.h"

#include <sys/stat.h>

#include <cerrno>

namespace xv {

FilePtr open_input_file(const std::string& path, int& error_number) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error_number = errno;
    return file;
  }
  struct stat st {};
  if (::fstat(::fileno(file.get()), &st) == 0 && S_ISDIR(st.st_mode)) {
    error_number = EISDIR;
    file.reset();
  }
  return file;
}

}  // namespace xv
