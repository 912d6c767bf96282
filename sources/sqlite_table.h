// The table Dictionary of an SQLite 3 database, read without ever writing
// to the database: opened read-only, in one read transaction (so that a
// program writing through SQLite meanwhile cannot change what is read), and
// without waiting long for a lock another program holds.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "sources/dictionary_export.h"
#include "sources/table_rows.h"

namespace xv::sources {

struct SqliteRead {
  // How long to wait for a lock another program holds before giving up.
  int busy_timeout_ms = 2000;
};

// Called with the column names first, then with each row's cells; false
// stops the reading.
using SqliteHeaderFn = std::function<bool(const std::vector<std::string>& names)>;
using SqliteRowFn = std::function<bool(std::span<const Cell> cells)>;

// Reads every row of `table` (any case) of the database at `path`. A
// failure says what went wrong with the number Access users know for it
// (export_errors.h): a file that is not an SQLite database (3343), a
// damaged one or a failed read (3049), a database another program holds
// locked (3045), no such table (3078), a BLOB cell (13).
ExportResult read_sqlite_table(const std::string& path, const std::string& table,
                               const SqliteRead& options, const SqliteHeaderFn& on_header,
                               const SqliteRowFn& on_row);

}  // namespace xv::sources
