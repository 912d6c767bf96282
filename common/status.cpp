#include "common/status.h"

#include <cerrno>
#include <cstring>

namespace xv {

std::string system_error_message(const std::string& what, const std::string& path,
                                 int error_number) {
  return what + " " + path + ": " + std::strerror(error_number);
}

Status Status::system_error(const std::string& what, const std::string& path, int error_number) {
  return Status(system_error_message(what, path, error_number), error_number);
}

Status Status::from_errno(const std::string& what, const std::string& path) {
  const int error_number = errno;  // first, before anything can change it
  return system_error(what, path, error_number != 0 ? error_number : EIO);
}

}  // namespace xv
