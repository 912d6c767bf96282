#include "xv2tool/diff_input.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/platform/file_identity.h"
#include "common/platform/file_info.h"
#include "common/platform/input_file.h"
#include "keyindex/memory_conversion.h"

namespace xv::xv2tool {
namespace {

// The label keyindex is given for a base name: the file name up to its
// first '.', at most the 15 bytes the header holds.
std::string label_for(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.substr(0, std::min<std::size_t>(name.find('.', 1), 15));
}

}  // namespace

bool is_packed_path(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == ".xv1";
}

std::optional<bool> same_file_bytes(const std::string& a, const std::string& b) {
  if (same_file(a, b)) return true;
  MappedFile mapped[2];
  const std::string* paths[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    FilePtr file;
    if (!open_input_file(*paths[i], file)) return std::nullopt;
    const std::optional<platform::FileInfo> info = platform::file_info(file.get());
    if (!info || info->kind != platform::FileKind::regular) return std::nullopt;
    if (i == 1 && info->size != mapped[0].bytes().size()) return false;
    if (!mapped[i].map(::fileno(file.get()), info->size, *paths[i])) return std::nullopt;
  }
  return mapped[0].bytes() == mapped[1].bytes();
}

Status DiffInput::open(const std::string& path) {
  if (is_packed_path(path)) return build(path);
  format::KeyIndexView::OpenResult opened = format::KeyIndexView::open(path, true);
  if (!opened) return opened.error.status;
  view_ = std::move(opened.view);
  return {};
}

Status DiffInput::build(const std::string& path) {
  FilePtr input;
  if (Status s = open_input_file(path, input); !s) return s;
  keyindex::MemoryConversionOptions options;
  options.label = label_for(path);
  options.contact_link = XV2TOOL_CONTACT_LINK;
  keyindex::MemoryConversion converted = keyindex::convert_in_memory(input.get(), path, options);
  warnings_ = std::move(converted.warnings);
  if (!converted.status) return converted.status;
  // The mapping outlives the file's descriptors.
  const platform::MemoryFile& index = *converted.index;
  const std::string name = "the key index of " + path + " in memory";
  const std::optional<platform::FileInfo> info = platform::file_info(index.descriptor());
  if (!info) return Status::from_errno("cannot read", name);
  if (Status s = mapping_.map(index.descriptor(), info->size, name); !s) return s;
  view_.emplace(mapping_.bytes());
  return {};
}

}  // namespace xv::xv2tool
