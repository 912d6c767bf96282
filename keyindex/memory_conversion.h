// keyindex's conversion of a packed dictionary into an anonymous file in
// memory (memfd), for the programs that look at a key index without
// writing one: the bytes are those keyindex writes for the same label, and
// nothing appears in any folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "common/platform/file_copy.h"
#include "common/platform/memory_file.h"
#include "common/status.h"

namespace xv::keyindex {

struct MemoryConversionOptions {
  std::string label;
  std::string contact_link;
  // How the record area is copied from the staging file (as in ConversionOptions).
  platform::RangeCopy record_copy = platform::copy_file;
  // As ConversionOptions::progress: false cancels (the Status is then of kind cancelled).
  std::function<bool(std::uint32_t records, std::uint64_t input_bytes)> progress;
};

struct MemoryConversion {
  Status status;
  std::unique_ptr<platform::MemoryFile> index;  // the key index file, written; set when ok
  std::uint32_t records = 0;
  std::string warnings;  // what keyindex would have printed as warnings, one line each
};

// Converts the packed dictionary read from `input` (named `input_name` in
// messages) into its key index. A memory file that cannot be made is
// "cannot build the key index of <input_name>: <why>".
MemoryConversion convert_in_memory(std::FILE* input, const std::string& input_name,
                                   const MemoryConversionOptions& options);

}  // namespace xv::keyindex
