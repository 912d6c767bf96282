// The spreadsheet readers on arbitrary bytes taken as an .ods
// (XV_FUZZ_ODS) or an .xlsx: a read ends with a Status, never a crash or an
// exception, and every row it delivers is as wide as the first and holds
// something.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "sources/formats/spreadsheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using xv::fuzz::check;
#ifdef XV_FUZZ_ODS
  constexpr auto kind = xv::sources::SpreadsheetKind::ods;
#else
  constexpr auto kind = xv::sources::SpreadsheetKind::xlsx;
#endif
  std::size_t rows = 0, width = 0;
  const xv::Status status = xv::sources::read_spreadsheet_bytes(
      xv::fuzz::as_text(data, size), kind, "fuzz", [&](const std::vector<std::string>& cells) {
        if (rows++ == 0) width = cells.size();
        check(cells.size() == width, "rows of different widths");
        bool any = false;
        for (const std::string& cell : cells) any = any || !cell.empty();
        check(any, "an empty row delivered");
        // A row the file repeats a million times is not worth the time here.
        return rows < 10000 ? xv::Status() : xv::Status::error("enough rows");
      });
  check(status.ok() || !status.message().empty(), "a failure without a message");
  return 0;
}
