// Reading the rows of every source but Access into a RowTable (through a
// RowSink), each by its reader: SQLite, CSV/TSV, and the spreadsheet,
// dictd and StarDict readers of formats/.
#pragma once

#include <string>

#include "sources/dictionary_export.h"
#include "sources/source_files.h"
#include "sources/source_kind.h"
#include "sources/table_rows.h"

namespace xv::sources {

struct SourceRead {
  std::string path;
  SourceKind kind;
  const SourceFiles* files;
  ExportProgress progress;
};

// What reading found, beside the rows: the names of the title and text
// columns for a Null's message; notes and info go into `result`.
struct SourceColumns {
  std::string title = "TitleLexon";
  std::string text = "TextLexon";
};

// Reads every row into `sink`; the counts, notes and info into `result`.
// On failure returns the failure (and `result` is left as it is).
ExportResult read_source_rows(const SourceRead& read, RowSink& sink, ExportResult& result,
                              SourceColumns& columns);

// The companion files a source is read with (dictd's .dict.dz, StarDict's
// .idx and .dict.dz), to be watched beside its main file.
std::vector<std::string> companion_files(SourceKind kind, const std::string& path);

}  // namespace xv::sources
