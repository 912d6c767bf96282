#include "common/base_name.h"

namespace xv {

std::string_view base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t component = slash == std::string_view::npos ? 0 : slash + 1;
  if (component >= path.size()) return path;
  const std::size_t dot = path.find('.', component + 1);
  return dot == std::string_view::npos ? path : path.substr(0, dot);
}

std::string_view parent_folder(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace xv
