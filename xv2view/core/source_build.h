// Builds the key index of a dictionary source that Tabulo exports (an
// Access or SQLite database, CSV/TSV text, a spreadsheet, a dictd or
// StarDict dictionary) in memory, through the export library and
// keyindex's engine: the packed dictionary the export writes goes to a
// private temporary folder, which is removed at once, and the key index
// bytes are those `Tabulo` then `keyindex` write.
#pragma once

#include <string>
#include <string_view>

#include "xv2view/core/memory_build.h"

namespace xv::xv2view {

// Whether `path` names such a source by its extension (.mdb .accdb .sqlite
// .sqlite3 .db .csv .tsv .ods .xlsx .index .ifo, any case).
bool is_export_source(std::string_view path);

// A description of the source's kind for the window's title ("an Access
// database").
std::string export_source_description(std::string_view path);

// The key index of the source at `path`. The export's progress is the
// first half of `options.progress`, the conversion the second; a cancel
// asked for during the export takes effect when its rows are read. The
// export's notes (the encoding a text was read in, texts cut) and its
// characters written as '?' are in `warnings`.
BuildResult build_from_source(const std::string& path, const BuildOptions& options);

// The packed dictionary of the source at `path`, written to `target` by the
// export (its atomic replace).
Status export_source(const std::string& path, const std::string& target);

}  // namespace xv::xv2view
