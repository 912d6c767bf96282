#include "xv2tool/diff_input.h"

#include <cstdio>
#include <cstdlib>

#include "common/platform/file_identity.h"
#include "common/platform/file_info.h"
#include "common/platform/input_file.h"
#include "common/platform/memory_file.h"
#include "common/platform/writable_file.h"
#include "keyindex/conversion.h"

namespace xv::xv2tool {
namespace {

// What the conversion writes as warnings, gathered in memory.
class Gathered {
 public:
  Gathered() : stream_(::open_memstream(&buffer_, &size_)) {}
  Gathered(const Gathered&) = delete;
  Gathered& operator=(const Gathered&) = delete;
  ~Gathered() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
  }
  std::FILE* stream() const { return stream_; }
  std::string text() {
    if (stream_ != nullptr) std::fflush(stream_);
    return buffer_ != nullptr ? std::string(buffer_, size_) : std::string();
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_;
};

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
  // The key index is written by its descriptor and mapped (the mapping
  // outlives the file's descriptors); the staging file as a stream.
  platform::MemoryFile index, staging;
  for (auto [file, name] :
       {std::pair{&index, "xv2tool-diff-index"}, {&staging, "xv2tool-diff-staging"}}) {
    if (Status s = file->create(name); !s) {
      return Status::system_error("cannot build the key index of", path, s.error_number());
    }
  }
  std::setvbuf(input.get(), nullptr, _IONBF, 0);
  std::setvbuf(staging.stream(), nullptr, _IONBF, 0);

  Gathered diagnostics;
  keyindex::ConversionOptions options;
  options.contact_link = XV2TOOL_CONTACT_LINK;
  options.console = nullptr;
  options.diagnostics = diagnostics.stream();
  options.sync = false;
  platform::DescriptorFile output(index.descriptor(), "the key index of " + path + " in memory");
  const keyindex::ConversionResult converted = keyindex::convert_streams(
      label_for(path), {input.get(), path, output, staging.stream(), "the staging file in memory"},
      options);
  warnings_ = diagnostics.text();
  if (!converted.status) return converted.status;

  const std::optional<platform::FileInfo> info = platform::file_info(index.descriptor());
  if (!info) return Status::from_errno("cannot read", output.name());
  if (Status s = mapping_.map(index.descriptor(), info->size, output.name()); !s) return s;
  view_.emplace(mapping_.bytes());
  return {};
}

}  // namespace xv::xv2tool
