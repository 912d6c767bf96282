// One table of an MS Access database (.mdb or .accdb), read row by row
// through libmdb.
//
// libmdb's own messages on stderr are caught (libmdb_messages.h): a read it
// reports as failed becomes a status here, and nothing of it is printed.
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

namespace xv::sources {

enum class AccessStatus {
  ok,
  folder_not_found,  // the database path's folder does not exist
  file_not_found,    // the database file does not exist
  cannot_open,       // exists but cannot be read (permissions, a folder)
  not_a_database,    // libmdb does not recognise the file
  damaged,           // libmdb recognises it but cannot read its catalog whole
  table_not_found,
  column_not_found,
  column_not_text,  // a selected column holds binary data (OLE object, binary)
  read_failed,      // a value could not be read, or fewer rows than declared
  value_cut,        // a value filled the conversion buffer and may be cut
};

class AccessTable {
 public:
  AccessTable();
  ~AccessTable();
  AccessTable(const AccessTable&) = delete;
  AccessTable& operator=(const AccessTable&) = delete;

  // Opens the database at `path`. On failure everything is closed again.
  AccessStatus open_database(const std::string& path);

  // The sort-order language id of the open database (1033 = General).
  std::uint16_t lang_id() const;

  // Whether `path` leads to the open database file (a link to it included).
  bool is_database_file(const std::string& path) const;

  // Whether the database file still has the size and modification time it
  // had when it was opened, and was never found shorter while read (what
  // was read otherwise may not be the file).
  bool file_unchanged() const;

  // Opens the table called `name` (any case) and selects `columns` (any
  // case), which later calls address by their position in this list. On
  // failure failed_name() names the missing table or column.
  AccessStatus open_table(std::string_view name, const std::vector<std::string>& columns);

  // The table's name as stored in the database.
  const std::string& table_name() const { return table_name_; }
  // The stored name of selected column `i`.
  const std::string& column_name(std::size_t i) const { return column_names_[i]; }
  // How many reads libmdb reported as failed so far (libmdb_messages.h).
  std::size_t failed_reads() const;
  // What open_database/open_table/next_row/value could not find or read.
  const std::string& failed_name() const { return failed_name_; }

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
  // next row. `status` is set to value_cut when the value may be incomplete.
  std::optional<std::string_view> value(std::size_t i, AccessStatus& status);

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
  std::string failed_name_;
};

}  // namespace xv::sources
