// The rows of a table source (SQLite, CSV/TSV, a spreadsheet), from its
// header and its cells to the RowTable: the columns TitleLexon, TextLexon
// and Title are found by name, any case, in any order, the others ignored;
// without Title the rows sort by TitleLexon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sources/dictionary_export.h"
#include "sources/row_table.h"

namespace xv::sources {

// A cell's text in UTF-8; std::nullopt for an SQL NULL.
using Cell = std::optional<std::string_view>;

// Converts rows to Windows-1250 and keeps them in a RowTable, counting the
// characters written as '?'. Shared by every source.
//
// With in_background(), the conversion and the sort keys are made on a
// thread of their own, in the order the rows were added, while the caller
// reads the next rows (when the thread falls behind, the caller makes the
// next batch's sort keys itself, with a copy of the collator); finish()
// then waits until every row is in the table. The table and the counts are
// the same either way.
class RowSink {
 public:
  RowSink(RowTable& table, ExportResult& counts);
  ~RowSink();
  RowSink(const RowSink&) = delete;
  RowSink& operator=(const RowSink&) = delete;

  // Converts and stores the rows added from now on on a thread of its own
  // (where no thread can be had, in the caller as before).
  void in_background();

  // A row's sort title, title and text; a Null title or text makes the row
  // one that fails the export when its turn comes (text checked first).
  void add(Cell sort_title, Cell title, Cell text);
  // The same for a row whose text is the stored form of a plain Jet 4 text
  // (jet4_text.h), converted here (on the thread, when there is one)
  // straight to Windows-1250. Its bytes must stay as they are until the
  // row is stored: until finish().
  void add_stored_text(Cell sort_title, Cell title, std::string_view stored_text);
  // Room for about `rows` more rows (a hint).
  void reserve(std::size_t rows) { table_.reserve(table_.size() + rows); }

  // Waits until every row added is in the table and counted; what the
  // thread threw (out of memory) is thrown here. Needed only after
  // in_background(), harmless otherwise.
  void finish();

 private:
  class Background;
  // Stores a row; returns the characters of it written as '?'.
  // `key`: the sort key of `sort_title`, when the caller made it.
  std::uint64_t store(Cell sort_title, Cell title, Cell text, Cell key = std::nullopt);
  std::uint64_t store_stored_text(Cell sort_title, Cell title, std::string_view stored_text,
                                  Cell key = std::nullopt);
  // Adds the row converted into title_ and text_ to the table.
  void add_converted(Cell sort_title, Cell key);

  RowTable& table_;
  ExportResult& counts_;
  std::string title_;  // scratch
  std::string text_;   // scratch
  std::unique_ptr<Background> background_;
};

class TableRows {
 public:
  // `where` names the table in messages: "table 'Dictionary' in the database 'x.sqlite'".
  TableRows(RowSink& sink, std::string where) : sink_(sink), where_(std::move(where)) {}

  // The header: finds the columns. False (failure() says why) when
  // TitleLexon or TextLexon is missing.
  bool header(const std::vector<std::string>& names);
  // One row of cells (as many as the header has; missing ones are empty).
  void row(std::span<const Cell> cells);

  const ExportResult& failure() const { return failure_; }
  // The stored names of TitleLexon and TextLexon, for the Null message.
  const std::string& title_column() const { return names_[0]; }
  const std::string& text_column() const { return names_[1]; }

 private:
  RowSink& sink_;
  std::string where_;
  std::size_t columns_[3] = {0, 0, 0};  // TitleLexon, TextLexon, Title
  bool have_title_ = false;
  std::string names_[3];
  ExportResult failure_;
};

}  // namespace xv::sources
