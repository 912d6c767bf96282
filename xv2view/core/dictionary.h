// A dictionary open in the viewer: a key index file mapped from its path,
// or one built in memory from a packed or text dictionary.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "format/key_index_view.h"
#include "xv2view/core/memory_build.h"

namespace xv::xv2view {

class Dictionary {
 public:
  Dictionary(std::string path, SourceKind kind, format::KeyIndexView view,
             std::unique_ptr<platform::MemoryFile> memory = nullptr)
      : path_(std::move(path)), kind_(kind), memory_(std::move(memory)), view_(std::move(view)) {}

  const std::string& path() const { return path_; }
  SourceKind kind() const { return kind_; }
  bool built_in_memory() const { return memory_ != nullptr; }
  const format::KeyIndexView& view() const { return view_; }

  // For a dictionary built in memory: how its text was read, and what the
  // build would have printed as warnings.
  TextEncoding encoding = TextEncoding::none;
  std::uint64_t substitutions = 0;
  std::string warnings;

 private:
  std::string path_;
  SourceKind kind_;
  std::unique_ptr<platform::MemoryFile> memory_;  // holds the bytes of view_ when built in memory
  format::KeyIndexView view_;
};

struct OpenResult {
  std::unique_ptr<Dictionary> dictionary;  // set on success
  Status status;  // why not otherwise (kind cancelled when the progress callback stopped it)
};

// Opens `path` by its kind (source_kind()). A key index file is mapped and
// only its header is read; one that is damaged behind its header still
// opens (verify tells what is wrong); a file that cannot be read, or whose
// header is not a key index file's (a picture named .xv2), fails. `progress` (0..1, false cancels)
// is called while a dictionary is built in memory.
OpenResult open_dictionary(const std::string& path, const std::string& contact_link,
                           const std::function<bool(double)>& progress = {});

}  // namespace xv::xv2view
