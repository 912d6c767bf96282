// The failures of the dictionary export: a Status (its kind and the words)
// with the error number Access and Visual Basic users know for it.
#pragma once

#include <string>
#include <vector>

#include "sources/access_table.h"
#include "sources/dictionary_export.h"
#include "sources/row_table.h"

namespace xv::sources {

ExportResult export_error(long number, Status status);

// A failure to open the database or to find the table or a column.
ExportResult database_error(AccessStatus status, const std::string& database_path,
                            const AccessTable& table);

// A source file that cannot be opened: `status` is one of folder_not_found
// (`name` the folder), file_not_found or cannot_open.
ExportResult source_open_error(AccessStatus status, const std::string& path,
                               const std::string& name);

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
