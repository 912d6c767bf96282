// The failures of the dictionary export, with the error numbers and
// descriptions that Access and Visual Basic users know.
#pragma once

#include <string>

#include "tabulo/export/access_table.h"
#include "tabulo/export/dictionary_export.h"
#include "tabulo/export/row_store.h"

namespace xv::tabulo {

ExportResult export_error(long number, std::string description);

// A failure to open the database or to find the table or a column.
ExportResult database_error(AccessStatus status, const std::string& database_path,
                            const AccessTable& table);

// A failure to create, write or replace the output; `error_number` is errno.
ExportResult output_error(int error_number, const std::string& output_path);

// Error 70 for an output path that leads to the database being read.
ExportResult output_is_database_error(const std::string& output_path);

// Error 94 for a row whose `field` is Null, naming the row's Title.
ExportResult null_error(const StoredRow& row, const std::string& column);

}  // namespace xv::tabulo
