// Builds the key index of a packed dictionary (.xv1) or of a text
// dictionary (.xv0/.txt) in memory, with the code keyindex and linepack run:
// the bytes are those keyindex would write for the same label, and no file
// is written anywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/platform/memory_file.h"
#include "common/status.h"

namespace xv::xv2view {

// The extension of the file name in `path`, in lower case; "" without one.
std::string lower_extension(std::string_view path);

// The kinds of file the viewer opens, told by the name's extension
// (.xv1 packed, .xv0 and .txt text, anything else a key index file;
// database: a source the export reads, see source_build.h).
enum class SourceKind { key_index, packed, text, database };
SourceKind source_kind(std::string_view path);

// How a text dictionary was read.
enum class TextEncoding { none, utf8, cp1250 };

// The label keyindex is given for a dictionary built in memory: the file
// name up to its first '.', cut to the 15 bytes the header holds.
std::string label_for(std::string_view path);

struct BuildOptions {
  std::string label;
  std::string contact_link;
  // Called now and then with the part done (0..1); false cancels.
  std::function<bool(double done)> progress;
};

struct BuildResult {
  Status status;  // of kind cancelled when options.progress stopped the build
  std::unique_ptr<platform::MemoryFile> index;  // the key index file, mapped; set when status is ok
  std::uint32_t records = 0;
  TextEncoding encoding = TextEncoding::none;
  std::uint64_t substitutions = 0;  // UTF-8 characters outside Windows-1250, packed as '?'
  std::string warnings;             // what linepack and keyindex would have printed as warnings
};

// The key index of the packed dictionary at `path`.
BuildResult build_from_packed(const std::string& path, const BuildOptions& options);

// The key index of the text dictionary at `path`: read as UTF-8 when the
// whole file is valid UTF-8 (as `linepack --from-utf8`), else as
// Windows-1250 (as `linepack`).
BuildResult build_from_text(const std::string& path, const BuildOptions& options);

}  // namespace xv::xv2view
