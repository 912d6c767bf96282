#include "common/status.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace xv {

std::string system_error_message(std::string_view what, std::string_view path, int error_number) {
  std::string message;
  message.append(what).append(" ").append(path).append(": ").append(std::strerror(error_number));
  return message;
}

Status Status::system_error(std::string_view what, std::string_view path,
                            int error_number) noexcept {
  try {
    return Status(StatusKind::io, system_error_message(what, path, error_number), error_number);
  } catch (const std::bad_alloc&) {
    return Status(StatusKind::io, std::string("out of memory"), error_number);
  }
}

Status Status::from_errno(std::string_view what, std::string_view path) noexcept {
  const int error_number = errno;  // first, before anything can change it
  return system_error(what, path, error_number != 0 ? error_number : EIO);
}

}  // namespace xv
