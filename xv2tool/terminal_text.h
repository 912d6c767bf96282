// Text from a key index file (Windows-1250) for the terminal, in the
// character set the locale names (LC_CTYPE): UTF-8 in a UTF-8 terminal, the
// bytes as they are in a Windows-1250 one, converted for any other (ISO
// 8859-2, for example) with '?' for what it lacks. The "C" locale's ASCII
// gets UTF-8, which is what a terminal without a locale set usually shows.
#pragma once

#include <string>
#include <string_view>

namespace xv::xv2tool {

// `cp1250` in the character set `codeset` (the locale's:
// platform::locale_codeset()).
std::string text_for_terminal(std::string_view cp1250, std::string_view codeset);

}  // namespace xv::xv2tool
