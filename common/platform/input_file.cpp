/*
 * Opens a name with fopen, checks it with fstat, and closes it again with EISDIR when it is a
 * directory.
 */
#include "common/platform/input_file.h"

#include <sys/stat.h>

#include <cerrno>

namespace xv {

Status open_input_file(const std::string& path, FilePtr& file) {
  file.reset(std::fopen(path.c_str(), "rb"));
  if (!file) return Status::from_errno("cannot open", path);
  struct stat st {};
  if (::fstat(::fileno(file.get()), &st) == 0 && S_ISDIR(st.st_mode)) {
    file.reset();
    return Status::system_error("cannot open", path, EISDIR);
  }
  return {};
}

}  // namespace xv
