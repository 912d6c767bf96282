#include "load_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "atomic_file.h"

namespace xv::xv2tool {

bool load_file(const std::string& path, std::string& bytes, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = "cannot read " + path + ": it is a directory";
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) {
    error = system_error_message("cannot open", path, errno);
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
