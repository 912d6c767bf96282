// The character set of the user's terminal, as the locale names it.
// (Whether a stream is a terminal: is_terminal() in file_info.h.)
#pragma once

#include <string>
#include <string_view>

#include "common/platform/file_info.h"

namespace xv::platform {

// The character set of the user's locale (nl_langinfo(CODESET) under
// setlocale(LC_CTYPE, "")), e.g. "UTF-8"; empty when that locale cannot be
// set. The program's own locale is left as it was.
std::string locale_codeset();

// `codeset` as letters and digits only, in upper case, for comparing
// character set names: "UTF-8" and "utf8" are both "UTF8".
std::string codeset_key(std::string_view codeset);

// Whether a terminal in `codeset` takes UTF-8 text: its character set is
// UTF-8, or the "C" locale's ASCII (or none named), which a terminal
// without a locale set usually shows as UTF-8.
bool codeset_takes_utf8(std::string_view codeset);

// codeset_takes_utf8(locale_codeset()).
bool locale_takes_utf8();

}  // namespace xv::platform
