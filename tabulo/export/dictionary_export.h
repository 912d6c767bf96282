// The dictionary export: the Dictionary table of an Access database, in
// Title order, written as a packed dictionary (.xv1).
//
// For every row, ordered by Title in the database's collation, the values of
// TitleLexon and TextLexon become one packed record in Windows-1250. The
// output is replaced only when the whole export succeeds: on any failure the
// previous file stays as it was and no partial file is left behind.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace xv::tabulo {

// What an export did. A failure carries a number and a description; the
// front ends word the message (tabulo/report).
struct ExportResult {
  bool ok = false;
  long error_number = 0;    // for a failure: the number users of Access know
  std::string description;  // for a failure: what went wrong, naming file, table, column or row
  std::size_t records = 0;  // records written
  // Characters outside Windows-1250, written as '?'; of these, the ones
  // outside the Basic Multilingual Plane (emoji) were written as "??".
  std::size_t substitutions = 0;
  std::size_t wide_substitutions = 0;
};

// Called now and then while rows are read; rows_total is the count the
// table declares.
using ExportProgress = std::function<void(std::size_t rows_done, std::size_t rows_total)>;

// Exports the table Dictionary of the database at `database_path` into the
// packed dictionary `output_path`. Never throws.
ExportResult export_dictionary(const std::string& database_path, const std::string& output_path,
                               const ExportProgress& progress = {});

}  // namespace xv::tabulo
