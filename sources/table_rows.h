// The rows of a table source (SQLite, CSV/TSV, a spreadsheet), from its
// header and its cells to the RowTable: the columns TitleLexon, TextLexon
// and Title are found by name, any case, in any order, the others ignored;
// without Title the rows sort by TitleLexon.
#pragma once

#include <cstddef>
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
class RowSink {
 public:
  RowSink(RowTable& table, ExportResult& counts) : table_(table), counts_(counts) {}
  // A row's sort title, title and text; a Null title or text makes the row
  // one that fails the export when its turn comes (text checked first).
  void add(Cell sort_title, Cell title, Cell text);
  // Room for about `rows` more rows (a hint).
  void reserve(std::size_t rows) { table_.reserve(table_.size() + rows); }

 private:
  RowTable& table_;
  ExportResult& counts_;
  std::string title_;  // scratch
  std::string text_;   // scratch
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
