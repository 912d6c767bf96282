/*
 * Decides whether a workbook is .ods or .xlsx, checks that its bytes are a ZIP archive with a
 * sound directory, has that kind's reader fill a SheetRows, and then hands the rows to the caller.
 * read_spreadsheet reads the file and chooses the kind from the extension, or from a marker near
 * the start for other extensions. read_spreadsheet_bytes runs the checks and picks the reader.
 * deliver_rows pads every row to the widest used column, drops rows with nothing in them and
 * repeats rows that are marked to repeat.
 */
#include "sources/formats/spreadsheet.h"

#include <algorithm>

#include "sources/formats/file_bytes.h"
#include "sources/formats/sheet_rows.h"
#include "sources/formats/zip_check.h"

namespace xv::sources {

// Only ASCII A to Z is folded to lower case, so "DICTIONARY" matches but a name with surrounding
// spaces or other letters does not.
bool is_dictionary_sheet(std::string_view name) {
  constexpr std::string_view kName = "dictionary";
  if (name.size() != kName.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kName[i]) return false;
  }
  return true;
}

// width ends as one past the rightmost non-empty cell of any row, so trailing empty cells never
// widen it. Example: rows {"a","",""} and {"","b"} give width 2.
Status deliver_rows(const SheetRows& sheet, const CellsFn& on_row) {
  std::size_t width = 0;
  for (const SheetRows::Row& row : sheet.rows) {
    // Each row is scanned from its end only while the index is above the current width, so a row
    // no wider than what was already found costs nothing.
    for (std::size_t c = row.cells.size(); c > width; --c) {
      if (!row.cells[c - 1].empty()) {
        width = c;
        break;
      }
    }
  }
  // One vector is reused for every row, and on_row is handed the same object on each call.
  std::vector<std::string> cells(width);
  for (const SheetRows::Row& row : sheet.rows) {
    bool any = false;
    for (std::size_t c = 0; c < width; ++c) {
      // Short rows are padded with "" up to width; long rows are cut at width, and only empty
      // cells can lie past it.
      cells[c] = c < row.cells.size() ? row.cells[c] : std::string();
      any = any || !cells[c].empty();
    }
    // A row whose first width cells are all empty is skipped whatever its times is, so blank rows
    // anywhere never reach on_row.
    if (!any) continue;
    // times repeats a row: a row stored once with times 2 goes out twice, and one with times 0
    // goes out not at all.
    for (std::uint32_t i = 0; i < row.times; ++i) {
      if (Status status = on_row(cells); !status) return status;
    }
  }
  return {};
}

Status read_spreadsheet_bytes(std::string_view bytes, SpreadsheetKind kind, const std::string& name,
                              const CellsFn& on_row) {
  // Both kinds are ZIP archives and begin with the local file header signature; anything else,
  // including input shorter than 4 bytes, is refused with the expected kind named.
  if (bytes.substr(0, 4) != std::string_view("PK\x03\x04", 4)) {
    return Status::bad_input(name + ": not " +
                             (kind == SpreadsheetKind::ods ? "an OpenDocument spreadsheet (.ods)"
                                                           : "an Excel workbook (.xlsx)") +
                             " (not a ZIP archive)");
  }
  // The central directory is checked before either reader parses anything.
  if (Status status = check_zip_directory(bytes, name); !status) return status;
  SheetRows sheet;
  const Status status = kind == SpreadsheetKind::ods ? read_ods_rows(bytes, name, sheet)
                                                     : read_xlsx_rows(bytes, name, sheet);
  if (!status) return status;
  return deliver_rows(sheet, on_row);
}

Status read_spreadsheet(const std::string& path, const CellsFn& on_row) {
  std::string bytes;
  if (Status status = read_file_bytes(path, bytes); !status) return status;
  SpreadsheetKind kind = SpreadsheetKind::xlsx;
  // without_suffix returns the path unchanged when the suffix is absent, so an inequality here
  // means the path ends in ".ods".
  if (without_suffix(path, ".ods") != path) {
    kind = SpreadsheetKind::ods;
  } else if (without_suffix(path, ".xlsx") == path && without_suffix(path, ".xlsm") == path) {
    // Another extension: the archive says which (an .ods names its type in
    // its first member, "mimetype").
    if (bytes.find("application/vnd.oasis.opendocument.spreadsheet") < 100) {
      kind = SpreadsheetKind::ods;
    }
  }
  return read_spreadsheet_bytes(bytes, kind, path, on_row);
}

}  // namespace xv::sources
