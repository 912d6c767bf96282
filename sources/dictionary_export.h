// The dictionary export: the rows of a dictionary source, sorted by their
// title, written as a packed dictionary (.xv1).
//
// The source is chosen by the extension of its path (source_kind.h): the
// Dictionary table of an Access database (in the database's own sort
// order), of an SQLite database, of a CSV or TSV file or of a spreadsheet
// (.ods, .xlsx), or the entries of a dictd or StarDict dictionary (in
// General or Polish order). For every row the values of TitleLexon and
// TextLexon become one packed record in Windows-1250. The output is
// replaced only when the whole export succeeds: on any failure the previous
// file stays as it was and no partial file is left behind. The source is
// only ever read.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/status.h"
#include "sources/collation.h"

namespace xv::sources {

// What an export did. A failure carries a Status (its kind and a
// description naming file, table, column or row) and the number users of
// Access know for it; the front ends word the message (tabulo/report).
struct ExportResult {
  Status status;
  long error_number = 0;    // for a failure: the number users of Access know
  std::size_t records = 0;  // records written
  // Characters outside Windows-1250, written as '?'; of these, the ones
  // outside the Basic Multilingual Plane (emoji) were written as "??".
  std::size_t substitutions = 0;
  std::size_t wide_substitutions = 0;
  // What the export has to say beside its result, one line each: the
  // encoding a text file was read in, texts cut to the format's limit.
  std::vector<std::string> notes;
  // The source's own description (dictd's 00-database-* entries, the
  // fields of a StarDict .ifo), in the source's order.
  std::vector<std::pair<std::string, std::string>> info;
  // Temporary files of the output left by earlier exports that did not
  // finish (a SIGKILL, a power loss), removed when the output was opened;
  // set whether the export then succeeded or not.
  std::vector<std::string> removed_leftovers;

  bool ok() const { return status.ok(); }
  const std::string& description() const { return status.message(); }
};

// Called now and then while rows are read; rows_total is the count the
// source declares (for a text file: an estimate; 0 when unknown). Returning
// false stops the export there: it fails with a Status of kind cancelled,
// and, as on any failure, leaves the output as it was.
using ExportProgress = std::function<bool(std::size_t rows_done, std::size_t rows_total)>;

struct ExportRequest {
  std::string source_path;
  std::string output_path;
  // The order of the rows; std::nullopt: the source's default (an Access
  // database's own sort order, General for every other source). Giving one
  // for an Access database is a usage error.
  std::optional<SortOrder> sort;
  ExportProgress progress;
};

// Runs the export. Never throws.
ExportResult export_dictionary(const ExportRequest& request);

// The export of `source_path` into `output_path` in the source's default order.
ExportResult export_dictionary(const std::string& source_path, const std::string& output_path,
                               const ExportProgress& progress = {});

}  // namespace xv::sources
