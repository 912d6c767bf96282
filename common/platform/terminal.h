// What the program knows about the terminal it writes to.
#pragma once

#include <cstdio>

namespace xv::platform {

// Whether `stream` writes to a terminal.
bool is_terminal(std::FILE* stream);

// Whether the user's locale (LC_CTYPE, as setlocale(LC_CTYPE, "") finds it
// in the environment) takes UTF-8 text: its character set is UTF-8, or the
// "C" locale's ASCII, which a terminal without a locale set usually shows as
// UTF-8. The program's own locale is left as it was.
bool locale_takes_utf8();

}  // namespace xv::platform
