// The character set of the user's terminal, as the locale names it.
// (Whether a stream is a terminal: is_terminal() in file_info.h.)
#pragma once

#include "common/platform/file_info.h"

namespace xv::platform {

// Whether the user's locale (LC_CTYPE, as setlocale(LC_CTYPE, "") finds it
// in the environment) takes UTF-8 text: its character set is UTF-8, or the
// "C" locale's ASCII, which a terminal without a locale set usually shows as
// UTF-8. The program's own locale is left as it was.
bool locale_takes_utf8();

}  // namespace xv::platform
