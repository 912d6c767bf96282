// One table of an MS Access database (.mdb or .accdb), read row by row
// through libmdb.
//
// libmdb's own messages on stderr are caught (libmdb_messages.h): a read it
// reports as failed becomes a failure here, and nothing of it is printed.
// A failure is an ExportResult: its Status (kind, and words that name the
// database, table or column) and the number Access users know for it
// (export_errors.h).
//
// libmdb's bound-column interface is not used: it reports an empty string
// and a Null alike and cuts values at its bind size. Each row is cracked
// again here to read its null mask, and each value is converted with a bind
// size large enough for its whole stored length.
//
// The file is memory-mapped. A file that another program truncates while it
// is read reads as zeros past its new end instead of ending the program
// (mapped_file.h); that, and any other change of the file, is told by
// file_unchanged().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sources/dictionary_export.h"

namespace xv::sources {

class AccessTable {
 public:
  AccessTable();
  ~AccessTable();
  AccessTable(const AccessTable&) = delete;
  AccessTable& operator=(const AccessTable&) = delete;

  // Opens the database at `path`. On failure everything is closed again:
  // a missing folder or file, a file that cannot be read, a file libmdb does
  // not recognise (kUnrecognizedFormat), a catalog that cannot be read whole.
  ExportResult open_database(const std::string& path);

  // The sort-order language id of the open database (1033 = General).
  std::uint16_t lang_id() const;

  // Whether `path` leads to the open database file (a link to it included).
  bool is_database_file(const std::string& path) const;

  // Whether the database file still has the size and modification time it
  // had when it was opened, and was never found shorter while read (what
  // was read otherwise may not be the file).
  bool file_unchanged() const;

  // Opens the table called `name` (any case) and selects `columns` (any
  // case), which later calls address by their position in this list. A
  // failure names the missing table or column, or the column that is not
  // text.
  ExportResult open_table(std::string_view name, const std::vector<std::string>& columns);

  // The table's name as stored in the database.
  const std::string& table_name() const { return table_name_; }
  // The stored name of selected column `i`.
  const std::string& column_name(std::size_t i) const { return column_names_[i]; }
  // How many reads libmdb reported as failed so far (libmdb_messages.h).
  std::size_t failed_reads() const;
  // The failure "cannot read the table after N of M rows", naming the
  // column of the last failed value() (or table) when there was one: for a
  // table that ends early or a file that changed while it was read.
  ExportResult read_failed() const;

  // The number of rows the table header declares.
  std::size_t row_count() const;
  // The number of rows next_row() has delivered.
  std::size_t rows_read() const;

  // Moves to the next row (the first on the first call), in the database's
  // physical order. False at the end of the table.
  bool next_row();

  // Selected column `i` of the current row: std::nullopt for a Null, else
  // the value in UTF-8 (a number, date or Yes/No as text: 12, 2.5,
  // 2024-03-01, TRUE), valid until the next call for the same column or the
  // next row. A value that cannot be read, or may be incomplete, sets
  // `failure` (which is left as it is otherwise).
  std::optional<std::string_view> value(std::size_t i, ExportResult& failure);

  // Selected column `i` of the current row when it is a memo that value()
  // would convert without libmdb (jet4_text.h) and without a fault: its
  // stored bytes, in the mapped file, valid until close(). std::nullopt
  // for any other value, which value() then gives.
  std::optional<std::string_view> plain_stored_memo(std::size_t i);

  // The stored form of selected column `i` of the current row (see
  // stored_text.h), which value() converts: for a memo, its pieces on the
  // long-value pages put together. Empty for a Null, for an Access 97 file
  // (no UTF-16) and where the pieces cannot be found.
  std::string stored_value(std::size_t i);

  // Closes the table and the database; safe to call at any time.
  void close();

 private:
  bool number_value(void* page, int start, int size, int type, std::string& out);
  struct Handles;
  std::unique_ptr<Handles> handles_;
  std::string table_name_;
  std::vector<std::string> column_names_;
  std::string database_path_;
  std::string failed_name_;  // the table or column a failure names
};

}  // namespace xv::sources
