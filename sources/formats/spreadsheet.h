// Spreadsheets: LibreOffice/OpenDocument (.ods) and Excel (.xlsx) workbooks,
// read with liborcus's ZIP reader and XML parser (ods_reader.cpp,
// xlsx_reader.cpp say why not with its whole import).
//
// The sheet read is the one named "Dictionary" (in any case), else the
// first. Its rows go out from the first row holding anything, the header,
// to the last; rows with no cell at all are left out. Every row has as many
// cells as the widest row, counted from column A. A cell is the text the
// spreadsheet shows: strings as they are; in an .ods the text stored with
// every cell; in an .xlsx numbers and dates by their number format
// (cell_format.h; an integer without decimals), booleans TRUE or FALSE,
// errors as written (#DIV/0!); a formula by its stored result; an empty
// cell is "".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace xv::sources {

// Called with the header row, then with every row; a failed Status stops
// the read and is returned.
using CellsFn = std::function<Status(const std::vector<std::string>& cells)>;

// Reads `path`: .ods or .xlsx by its extension, else by its contents. A file
// that is not a readable workbook (cut short, damaged, another kind) gives
// a Status naming it.
Status read_spreadsheet(const std::string& path, const CellsFn& on_row);

enum class SpreadsheetKind { ods, xlsx };

// The same from bytes in memory; `name` is used in messages.
Status read_spreadsheet_bytes(std::string_view bytes, SpreadsheetKind kind, const std::string& name,
                              const CellsFn& on_row);

}  // namespace xv::sources
