#include "xv2tool/terminal_text.h"

#include <gtest/gtest.h>

namespace xv::xv2tool {
namespace {

TEST(TerminalText, LabelsInTheTerminalsCharacterSet) {
  const std::string lodz = "\xA3\xD3\x44\x8F-PL";  // "ŁÓDŹ-PL" in Windows-1250
  struct Case {
    const char* codeset;
    std::string shown;
  } cases[] = {
      {"UTF-8", "ŁÓDŹ-PL"},
      {"utf8", "ŁÓDŹ-PL"},
      {"ANSI_X3.4-1968", "ŁÓDŹ-PL"},  // the C locale: UTF-8, as before
      {"", "ŁÓDŹ-PL"},
      {"CP1250", lodz},
      {"ISO-8859-2", "\xA3\xD3\x44\xAC-PL"},
      {"ISO-8859-1", "?\xD3\x44?-PL"},  // Ł and Ź are not Latin-1
      {"no-such-charset", "ŁÓDŹ-PL"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_for_terminal(lodz, c.codeset), c.shown) << c.codeset;
  EXPECT_EQ(text_for_terminal("PL-EN", "ISO-8859-2"), "PL-EN");
}

}  // namespace
}  // namespace xv::xv2tool
