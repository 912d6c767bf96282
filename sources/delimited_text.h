// CSV and TSV files: a header row, then one row per record.
//
// CSV (RFC 4180): fields separated by commas, records by line ends (CR LF,
// LF or CR); a field in double quotes may hold commas, line breaks and
// quotes (doubled). TSV, as database exports write it: fields separated by
// tabs, one record a line, no quoting; \t, \n, \r and \\ stand for a tab,
// a line feed, a carriage return and a backslash, and a field that is just
// \N is an SQL NULL. Empty lines are skipped; every other line must have as
// many fields as the header.
//
// The text is UTF-8 (with or without a byte order mark) or UTF-16 with a
// byte order mark; a file without a mark whose bytes are not valid UTF-8 is
// read as Windows-1250.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/status.h"
#include "sources/table_rows.h"

namespace xv::sources {

enum class Delimiter { csv, tsv };

enum class TextEncoding { utf8, utf8_bom, utf16le, utf16be, cp1250 };

struct DelimitedRead {
  TextEncoding encoding = TextEncoding::utf8;
  std::size_t first_malformed = 0;  // for cp1250: the offset of the first byte not UTF-8
  std::size_t lines = 0;            // line ends in the file (an estimate of the rows)
};

// Called with the header first (row 0), then each row with the number of
// the line it starts on; false stops the reading.
using DelimitedRowFn = std::function<bool(std::span<const Cell> cells, std::size_t line)>;

// Reads the file open as `fd` (named `name` in messages). A bad_input
// Status names the line and what is wrong; io the failed read.
Status read_delimited(int fd, const std::string& name, Delimiter delimiter,
                      const DelimitedRowFn& on_row, DelimitedRead& read);

// "read as UTF-8", "read as UTF-16LE (byte order mark)", "not UTF-8 (byte
// 17 is not): read as Windows-1250", for the note on stderr.
std::string describe_encoding(const DelimitedRead& read);

}  // namespace xv::sources
