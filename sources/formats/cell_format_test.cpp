/*
 * Checks the cell renderer against tables of values and the text expected for them. The tables
 * cover General rendering of bare numbers, and rendering by format codes with sections, literals,
 * scientific notation and dates in both date systems. They also cover which codes count as dates,
 * one built-in code, and the ODF date-time form. Each row is checked on its own, and its failure
 * message carries the expected text or the code, so a broken row can be told apart.
 */
#include "sources/formats/cell_format.h"

#include <gtest/gtest.h>

namespace xv::sources {
namespace {

// 0.1 + 0.2 is 0.30000000000000004 as a double, so its row shows that General rounds to 15
// significant digits rather than printing the exact binary value; -0.0 must lose its sign.
TEST(CellFormat, GeneralNumbers) {
  const std::pair<double, const char*> cases[] = {
      {42, "42"},       {2.5, "2.5"},
      {0.1, "0.1"},     {0.1 + 0.2, "0.3"},
      {-1.25, "-1.25"}, {1e11, "100000000000"},
      {1e20, "1E+20"},  {1e-7, "1E-07"},
      {-0.0, "0"},      {123456789.125, "123456789.125"}};
  for (const auto& [value, shown] : cases) EXPECT_EQ(general_number(value), shown) << shown;
}

struct FormatCase {
  double value;
  const char* code;
  const char* shown;
  // Zero selects the 1900 date system; a row sets 1462 to test the 1904 system, where serial 0
  // falls on 1904-01-01.
  int origin_days = 0;
};

// Serial 60 is the phantom 1900-02-29 the header describes, and 61 must still land on 1900-03-01,
// so the rows around it show that the extra day is kept without shifting later dates.
TEST(CellFormat, NumbersAndDatesByTheirCode) {
  // 0.999999 days is 86399.9136 seconds, which rounds to 86400 and so carries into the next day's
  // midnight; 0.0208333333 days is about 1800 seconds, so mm:ss.0 shows 30 minutes.
  const FormatCase cases[] = {
      {42, "General", "42"},
      {42, "@", "42"},
      {3.14159, "0.00", "3.14"},
      {1234.5, "#,##0.00", "1,234.50"},
      {1234567, "#,##0", "1,234,567"},
      {-5, "0", "-5"},
      {0.5, "#.##", ".5"},
      {0.5, "0%", "50%"},
      {0.1234, "0.00%", "12.34%"},
      {-1234.5, "#,##0.00;(#,##0.00)", "(1,234.50)"},
      {0, "0;-0;\"zero\"", "zero"},
      {3.5, "[Red]0.0", "3.5"},
      {5, "0.00 \"kg\"", "5.00 kg"},
      {7, "\"No. \"0", "No. 7"},
      {1234, "[$€-407] #,##0", "€ 1,234"},
      {12345.678, "0.00E+00", "1.23E+04"},
      {0.00012, "0.0E+00", "1.2E-04"},
      {45296, "yyyy-mm-dd", "2024-01-05"},
      {45296.5, "yyyy-mm-dd hh:mm:ss", "2024-01-05 12:00:00"},
      {45296, "d-mmm-yy", "5-Jan-24"},
      {45296, "dddd, mmmm d, yyyy", "Friday, January 5, 2024"},
      {45296, "dd/mm/yyyy", "05/01/2024"},
      {45296, "yyyy\\-mm\\-dd", "2024-01-05"},
      {0.75, "h:mm AM/PM", "6:00 PM"},
      {0.25, "hh:mm:ss", "06:00:00"},
      {0.999999, "hh:mm:ss", "00:00:00"},  // rounds to the next day's midnight
      {1.5, "[h]:mm:ss", "36:00:00"},
      {0.0208333333, "mm:ss.0", "30:00.0"},
      {1, "yyyy-mm-dd", "1900-01-01"},
      {60, "yyyy-mm-dd", "1900-02-29"},
      {61, "yyyy-mm-dd", "1900-03-01"},
      {0, "yyyy-mm-dd", "1904-01-01", 1462},
      {45296, "[$-409]mmmm d", "January 5"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(format_number(c.value, c.code, c.origin_days), c.shown) << c.code;
  }
}

TEST(CellFormat, DateCodes) {
  for (const char* code : {"yyyy-mm-dd", "h:mm", "[h]:mm:ss", "d-mmm", "[$-409]mmmm", "ss"}) {
    EXPECT_TRUE(is_date_format(code)) << code;
  }
  // The quoted "day", the escaped d in 0\d and the d inside [Red] must not count as date letters.
  for (const char* code : {"General", "0.00", "#,##0", "\"day\" 0", "[Red]0", "0\\d", "@"}) {
    EXPECT_FALSE(is_date_format(code)) << code;
  }
  EXPECT_EQ(builtin_number_format(14), "yyyy-mm-dd");
  // Identifier 5 lies within 0 to 49 yet has no code here, so it yields an empty view.
  EXPECT_EQ(builtin_number_format(5), "");
}

TEST(CellFormat, OdfDatesAndTimes) {
  EXPECT_EQ(format_date_time(2024, 1, 5, 0, 0, 0), "2024-01-05");
  // The fraction of 5.4 seconds does not appear in the shown time.
  EXPECT_EQ(format_date_time(2024, 1, 5, 13, 4, 5.4), "2024-01-05 13:04:05");
}

}  // namespace
}  // namespace xv::sources
