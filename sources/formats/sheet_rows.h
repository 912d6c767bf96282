// The rows of the sheet a spreadsheet reader chose, as shown, and their
// delivery to the caller (spreadsheet.h): empty rows left out, every row as
// wide as the widest, a row repeated as often as the file repeats it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/status.h"
#include "sources/formats/spreadsheet.h"

namespace xv::sources {

struct SheetRows {
  struct Row {
    std::vector<std::string> cells;
    std::uint32_t times = 1;
  };
  std::vector<Row> rows;
};

Status deliver_rows(const SheetRows& sheet, const CellsFn& on_row);

// The readers of each kind (ods_reader.cpp, xlsx_reader.cpp): the chosen
// sheet's rows from a file's bytes, or an error naming `name`.
Status read_ods_rows(std::string_view bytes, const std::string& name, SheetRows& sheet);
Status read_xlsx_rows(std::string_view bytes, const std::string& name, SheetRows& sheet);

// True when `name` is "Dictionary" in any case.
bool is_dictionary_sheet(std::string_view name);

}  // namespace xv::sources
