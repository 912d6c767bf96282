// Small UTF-8 helpers for the dictionary readers; the checks and the
// encoding of a code point are common/cp1250.h's.
#pragma once

#include <string>
#include <string_view>

#include "common/cp1250.h"

namespace xv::sources {

// `text` as UTF-8: itself when it is UTF-8, else read as ISO 8859-1 (what
// older dictionaries without a UTF-8 mark hold).
std::string as_utf8(std::string_view text);

}  // namespace xv::sources
