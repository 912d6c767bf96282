// Spreadsheet cell values written as the spreadsheet shows them.
//
// A workbook (.xlsx) stores numbers and a number format per cell; the text
// shown is the number rendered by that format. This renders the formats a
// dictionary's cells use: General (an integer without decimals, else up to
// 15 significant digits), fixed decimals with optional thousands
// separators, percentages, scientific notation, text (@), literal text
// around the number, and dates and times (y, m, d, h, s, AM/PM, elapsed
// [h]); a format outside these is shown as General. Month and day names
// are English. Colours, conditions and locale tags in brackets are ignored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace xv::sources {

// An Excel General rendering of `value`: "42", "2.5", "0.1", "1E+20".
std::string general_number(double value);

// True when `code` shows a date or a time.
bool is_date_format(std::string_view code);

// The format code of a built-in number format identifier (0 to 49), or an
// empty view for one that is not built in. Identifier 14, the short date,
// is shown as yyyy-mm-dd (its look depends on the reader's locale).
std::string_view builtin_number_format(std::size_t id);

// `value` rendered by `code`. Dates and times are serial day numbers: days
// since 1899-12-30 plus `origin_days` (0 in the 1900 date system, which
// keeps its phantom 1900-02-29 as serial 60; 1462 in the 1904 system).
std::string format_number(double value, std::string_view code, int origin_days = 0);

// A date and time as ODF and the importer give it, shown as YYYY-MM-DD, or
// YYYY-MM-DD HH:MM:SS when it has a time of day.
std::string format_date_time(int year, int month, int day, int hour, int minute, double second);

}  // namespace xv::sources
