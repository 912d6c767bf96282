#include "sources/table_rows.h"

#include <algorithm>

#include "common/cp1250.h"
#include "sources/export_errors.h"

namespace xv::sources {

namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::size_t converted(std::string_view utf8, std::string& out) {
  out.clear();
  const Utf8ToCp1250Result r = utf8_to_cp1250(utf8, out);
  return r.substitutions + r.malformed;
}

}  // namespace

void RowSink::add(Cell sort_title, Cell title, Cell text) {
  if (!text || !title) {
    table_.add_null(sort_title, text ? NullField::title : NullField::text);
    return;
  }
  counts_.substitutions += converted(*title, title_) + converted(*text, text_);
  table_.add(sort_title, title_, text_);
}

bool TableRows::header(const std::vector<std::string>& names) {
  static constexpr const char* kWanted[] = {"TitleLexon", "TextLexon", "Title"};
  bool found[3] = {false, false, false};
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t w = 0; w < 3; ++w) {
      if (!found[w] && equal_ignoring_case(names[i], kWanted[w])) {
        found[w] = true;
        columns_[w] = i;
        names_[w] = names[i];
      }
    }
  }
  for (std::size_t w = 0; w < 2; ++w) {
    if (!found[w]) {
      failure_ = column_not_found_error(kWanted[w], names, where_);
      return false;
    }
  }
  have_title_ = found[2];
  return true;
}

void TableRows::row(std::span<const Cell> cells) {
  const auto cell = [&](std::size_t column) -> Cell {
    return column < cells.size() ? cells[column] : Cell(std::string_view());
  };
  const Cell title = cell(columns_[0]);
  sink_.add(have_title_ ? cell(columns_[2]) : title, title, cell(columns_[1]));
}

}  // namespace xv::sources
