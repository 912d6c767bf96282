// Small UTF-8 helpers for the dictionary readers.
#pragma once

#include <string>
#include <string_view>

namespace xv::sources {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool is_utf8(std::string_view text);

// `text` as UTF-8: itself when it is UTF-8, else read as ISO 8859-1 (what
// older dictionaries without a UTF-8 mark hold).
std::string as_utf8(std::string_view text);

// Appends the UTF-8 form of `code_point` (U+FFFD for one that is not valid).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace xv::sources
