// The failures of the dictionary export: a Status (its kind and the words)
// with the error number Access and Visual Basic users know for it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sources/dictionary_export.h"
#include "sources/row_table.h"

namespace xv::sources {

ExportResult export_error(long number, Status status);

// The number of "Unrecognized database format", the failure of a file that
// is not the kind its name says.
inline constexpr long kUnrecognizedFormat = 3343;

// 3044: a source path whose folder `folder` does not exist.
ExportResult folder_not_found_error(const std::string& folder);
// 3024: a source file that does not exist.
ExportResult file_not_found_error(const std::string& path);
// 3051: a source file that exists but cannot be read (permissions, a folder).
ExportResult cannot_open_error(const std::string& path);
// 3343: a file that the Access reader does not recognise.
ExportResult not_a_database_error(const std::string& path);
// 3049: an Access database whose catalog cannot be read whole.
ExportResult damaged_database_error(const std::string& path);

// 3265: a column `column` missing from table `table` of the Access database `path`.
ExportResult access_column_not_found_error(const std::string& column, const std::string& table,
                                           const std::string& path);
// 13: a selected column of an Access table that holds binary data.
ExportResult column_not_text_error(const std::string& column, const std::string& table,
                                   const std::string& path);
// 3049: a value, or the table, that could not be read (`column` empty: the
// table), after `rows_read` of the `row_count` rows the table declares.
ExportResult read_failed_error(const std::string& column, const std::string& table,
                               const std::string& path, std::size_t rows_read,
                               std::size_t row_count);
// 3163: a value too long to be read whole.
ExportResult value_cut_error(const std::string& column, const std::string& table,
                             const std::string& path);

// 3059: an export that its progress callback stopped (kind cancelled).
ExportResult cancelled_error();

// 3343: a file that is not the kind its name says (`why` says what it is).
ExportResult wrong_kind_error(const std::string& why);

// 3078: a source without the table (or sheet) `table`.
ExportResult table_not_found_error(const std::string& table, const std::string& path);

// 3265: a table without the column `missing`; names the columns it has.
ExportResult column_not_found_error(const std::string& missing,
                                    const std::vector<std::string>& found,
                                    const std::string& where);

// 3274: a source whose content is not what its format allows.
ExportResult format_error(const std::string& what);

// 3045: a database another program holds locked.
ExportResult busy_error(const std::string& path, const std::string& what);

// 3049: a source changed (or was cut short) while it was read.
ExportResult changed_error(const std::string& path);

// 13: a value that cannot be read as text.
ExportResult type_error(const std::string& what);

// 5: a sort order given for a source that keeps its own.
ExportResult sort_usage_error(const std::string& path);

// A failure to create, write or replace the output; `error_number` is errno.
ExportResult output_error(int error_number, const std::string& output_path);

// Error 70 for an output path that leads to the source being read.
ExportResult output_is_database_error(const std::string& output_path);

// Error 94 for a row whose `column` is Null, naming the row's Title.
ExportResult null_error(const StoredRow& row, const std::string& column);

}  // namespace xv::sources
