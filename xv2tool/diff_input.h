// The two files `xv2tool diff` compares, each a key index file (.xv2), or a
// packed dictionary (.xv1) whose key index is built in memory by keyindex's
// conversion, byte for byte what keyindex would write, so that its key
// sequences can be compared too. Nothing is written to any folder.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/platform/mapped_file.h"
#include "common/status.h"
#include "format/key_index_view.h"

namespace xv::xv2tool {

class DiffInput {
 public:
  DiffInput() = default;
  DiffInput(const DiffInput&) = delete;
  DiffInput& operator=(const DiffInput&) = delete;

  // Opens `path`: a name ending in ".xv1" (any case) is a packed dictionary,
  // anything else a key index file. The Status names the file and says why
  // it cannot be compared.
  Status open(const std::string& path);

  const format::KeyIndexView& view() const { return *view_; }
  // What keyindex would have warned about while building (records cut to
  // what a key index file holds), one line each; empty for a .xv2.
  const std::string& warnings() const { return warnings_; }
  bool changed_while_open() const { return view_->changed_while_open(); }

 private:
  Status build(const std::string& path);

  MappedFile mapping_;  // the key index built in memory
  std::optional<format::KeyIndexView> view_;
  std::string warnings_;
};

// True when `path` names a packed dictionary (.xv1).
bool is_packed_path(const std::string& path);

// Whether the two files hold the same bytes (one file under two names
// does), compared through mappings; nullopt when either is not a regular
// file or cannot be read.
std::optional<bool> same_file_bytes(const std::string& a, const std::string& b);

}  // namespace xv::xv2tool
