// The table Dictionary of an SQLite 3 database, read without ever writing
// to the database: opened read-only, in one read transaction (so that a
// program writing through SQLite meanwhile cannot change what is read), and
// without waiting long for a lock another program holds.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/status.h"
#include "sources/table_rows.h"

namespace xv::sources {

struct SqliteRead {
  // How long to wait for a lock another program holds before giving up.
  int busy_timeout_ms = 2000;
};

// What went wrong, beside the Status's words.
enum class SqliteFailure { none, not_a_database, damaged, busy, no_table, blob, io };

// Called with the column names first (an empty span of cells), then with
// each row's cells; false stops the reading. `column` names a BLOB cell's
// column when the failure is blob.
using SqliteHeaderFn = std::function<bool(const std::vector<std::string>& names)>;
using SqliteRowFn = std::function<bool(std::span<const Cell> cells)>;

// Reads every row of `table` (any case) of the database at `path`.
Status read_sqlite_table(const std::string& path, const std::string& table,
                         const SqliteRead& options, const SqliteHeaderFn& on_header,
                         const SqliteRowFn& on_row, SqliteFailure& failure);

}  // namespace xv::sources
