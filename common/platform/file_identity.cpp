/*
 * Decides whether names and descriptors lead to one file by comparing the device and inode numbers
 * from stat or fstat. Every comparison goes through file_identity, so a name that leads nowhere
 * never matches anything.
 */
#include "common/platform/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

namespace xv {
namespace {

FileIdentity identity_of(const struct stat& status) { return {status.st_dev, status.st_ino}; }

}  // namespace

std::optional<FileIdentity> file_identity(const std::string& path) {
  struct stat status {};
  if (path.empty() || ::stat(path.c_str(), &status) != 0) return std::nullopt;
  return identity_of(status);
}

std::optional<FileIdentity> file_identity(int fd) {
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0) return std::nullopt;
  return identity_of(status);
}

bool same_file(const std::string& a, const std::string& b) {
  const auto first = file_identity(a);
  // When the first name leads nowhere, this returns false without asking about the second, so two
  // missing names are not one file.
  return first && first == file_identity(b);
}

bool names_open_file(const std::string& path, int fd) {
  const auto open = file_identity(fd);
  return open && open == file_identity(path);
}

bool is_standard_output(const std::string& path) { return names_open_file(path, STDOUT_FILENO); }

}  // namespace xv
