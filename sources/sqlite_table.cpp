/*
 * Reads one SQLite table read-only and hands its column names, then each row as Cells, to
 * callbacks. read_table opens the file through a file: URI carrying a mode query and begins a
 * transaction. It then prepares SELECT * over the quoted table name and converts each value:
 * integers and floats to text, text as it is, Null as an empty Cell, and a blob as a type error.
 * read_sqlite_table first tries mode=ro. If BEGIN, prepare or a step then fails with CANTOPEN or
 * READONLY and no -wal file sits beside the database, it tries once more with immutable=1.
 */
#include "sources/sqlite_table.h"

#include <sqlite3.h>

#include <cctype>
#include <charconv>
#include <memory>

#include "common/platform/file_info.h"
#include "sources/export_errors.h"

namespace xv::sources {

namespace {

// These deleters let unique_ptr close or finalize on every return path.
struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct Finalize {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

// A file: URI for `path`, which may hold any character.
std::string file_uri(const std::string& path, const char* query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const unsigned char c : path) {
    // Every byte but letters, digits and /.-_~ is percent-encoded, so a '?', '#' or '%' in the
    // path is not read as URI syntax. A space becomes %20.
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri + "?" + query;
}

std::string single_quoted(const std::string& s) { return "'" + s + "'"; }

// A failed SQLite call, by its result code; `message` says what SQLite said.
ExportResult failure_of(int code, const std::string& path, const std::string& message) {
  // Masking with 0xFF keeps the primary code of an extended result code (enabled after opening),
  // so any BUSY or LOCKED variant is reported as busy.
  switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return busy_error(path, "locked by another program");
    case SQLITE_NOTADB:
      return wrong_kind_error(single_quoted(path) + " is not an SQLite database");
    case SQLITE_CORRUPT:
      return export_error(
          3049, Status::bad_input("Cannot read the database " + single_quoted(path) + ": " +
                                  message + ". The file may be damaged."));
    default:
      return export_error(
          3049, Status::io("Cannot read the database " + single_quoted(path) + ": " + message));
  }
}

std::string shortest(double v) {
  char buffer[64];
  // Without a format, to_chars writes the shortest text that reads back to the same double: 0.1
  // gives "0.1". On failure the result is an empty string.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

namespace {

ExportResult read_table(const std::string& path, const char* mode, const std::string& table,
                        const SqliteRead& options, const SqliteHeaderFn& on_header,
                        const SqliteRowFn& on_row, int& open_code) {
  sqlite3* raw = nullptr;
  // mode=ro: SQLite never writes the database file. A database in WAL mode
  // on a medium where its -shm file cannot be made is opened as immutable
  // (nothing there can change it either).
  int rc = sqlite3_open_v2(file_uri(path, mode).c_str(), &raw,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  std::unique_ptr<sqlite3, CloseDb> db(raw);
  if (rc != SQLITE_OK) {
    return failure_of(rc, path, "cannot open '" + path + "': " + sqlite3_errstr(rc));
  }
  // While the database is locked, SQLite keeps retrying for this many milliseconds before
  // returning BUSY.
  sqlite3_busy_timeout(db.get(), options.busy_timeout_ms);
  sqlite3_extended_result_codes(db.get(), 1);

  const auto error_of = [&](int code) {
    // Only failures after the open record their code, and read_sqlite_table decides on a retry
    // from that code.
    open_code = code;
    return failure_of(code, path, "'" + path + "': " + sqlite3_errmsg(db.get()));
  };
  // One read transaction: a writer that commits meanwhile is not seen.
  rc = sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return error_of(rc);

  std::string quoted = "\"";
  // Doubling each double quote keeps the name a single identifier: my"t becomes "my""t".
  for (const char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  quoted += "\"";
  sqlite3_stmt* raw_stmt = nullptr;
  rc = sqlite3_prepare_v2(db.get(), ("SELECT * FROM " + quoted).c_str(), -1, &raw_stmt, nullptr);
  // stmt is declared after db, so it is finalized before the database is closed.
  std::unique_ptr<sqlite3_stmt, Finalize> stmt(raw_stmt);
  if (rc != SQLITE_OK) {
    // A missing table gets its own error and leaves open_code unset, so it is never retried.
    if ((rc & 0xFF) == SQLITE_ERROR &&
        std::string(sqlite3_errmsg(db.get())).find("no such table") != std::string::npos) {
      return table_not_found_error(table, path);
    }
    return error_of(rc);
  }
  const int count = sqlite3_column_count(stmt.get());
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(stmt.get(), i);
    names.emplace_back(name != nullptr ? name : "");
  }
  // When the header callback declines, the read ends with an ok result; the caller judges why it
  // stopped.
  if (!on_header(names)) return {};

  std::vector<Cell> cells(static_cast<std::size_t>(count));
  // Each column's converted number text sits in its own slot, which lasts until the next row
  // overwrites it.
  std::vector<std::string> numbers(static_cast<std::size_t>(count));
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    for (int i = 0; i < count; ++i) {
      const auto at = static_cast<std::size_t>(i);
      switch (sqlite3_column_type(stmt.get(), i)) {
        case SQLITE_NULL:
          cells[at] = std::nullopt;
          break;
        case SQLITE_INTEGER:
          numbers[at] = std::to_string(sqlite3_column_int64(stmt.get(), i));
          cells[at] = numbers[at];
          break;
        case SQLITE_FLOAT:
          numbers[at] = shortest(sqlite3_column_double(stmt.get(), i));
          cells[at] = numbers[at];
          break;
        case SQLITE_BLOB:
          return type_error("column '" + names[at] + "' of table '" + table +
                            "' in the database '" + path +
                            "' holds binary data (a BLOB), not text");
        default: {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), i));
          // The byte count is taken after the text, so it measures the text just fetched.
          const int bytes = sqlite3_column_bytes(stmt.get(), i);
          cells[at] =
              std::string_view(text != nullptr ? text : "", static_cast<std::size_t>(bytes));
          break;
        }
      }
    }
    // A false from the row callback ends the read early with an ok result.
    if (!on_row(cells)) return {};
  }
  // Any step result other than DONE, a lock timeout for example, ends the read with an error.
  if (rc != SQLITE_DONE) return error_of(rc);
  return {};
}

}  // namespace

ExportResult read_sqlite_table(const std::string& path, const std::string& table,
                               const SqliteRead& options, const SqliteHeaderFn& on_header,
                               const SqliteRowFn& on_row) {
  // code stays SQLITE_OK unless a call after the open failed.
  int code = SQLITE_OK;
  ExportResult status = read_table(path, "mode=ro", table, options, on_header, on_row, code);
  // A database in WAL mode needs its -shm file, which a reader cannot make
  // on a read-only medium; without a -wal file there is nothing it would
  // add, so the file is read as immutable.
  const int primary = code & 0xFF;
  if (!status.ok() && (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY) &&
      !platform::exists(path + "-wal")) {
    status = read_table(path, "immutable=1", table, options, on_header, on_row, code);
  }
  return status;
}

}  // namespace xv::sources
