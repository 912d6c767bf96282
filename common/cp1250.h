// Windows-1250 (Central European) <-> UTF-8.
//
// Every character becomes exactly one Windows-1250 byte: a character the code
// page cannot represent becomes '?', and the substitutions are counted. The
// five bytes the code page leaves undefined (0x81 0x83 0x88 0x90 0x98) map to
// the C1 controls U+0081 ... U+0098 and back, so any byte string survives a
// round trip through UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace xv {

inline constexpr char kCp1250Substitute = '?';

struct Utf8ToCp1250Result {
  std::size_t characters = 0;       // characters written, one byte each
  std::size_t substitutions = 0;    // characters outside the code page, written as '?'
  std::size_t malformed = 0;        // bytes that were not valid UTF-8, each written as '?'
  std::size_t first_malformed = 0;  // offset in the input of the first of them
};

// Appends the Windows-1250 form of `utf8` to `out`.
Utf8ToCp1250Result utf8_to_cp1250(std::string_view utf8, std::string& out);

// Decodes the UTF-8 sequence at s[i] (i < s.size()) into `code_point` and
// returns its length, or 0 when the bytes there are not a well-formed
// sequence (overlong forms and surrogates included).
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& code_point);

// Whether all of `s` is well-formed UTF-8 (ASCII included).
bool is_utf8(std::string_view s);

// Appends the UTF-8 form of `code_point` to `out` (U+FFFD for a surrogate or
// a number past U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

// The Windows-1250 byte for a Unicode code point, or -1 outside the code page.
int cp1250_from_code_point(char32_t code_point);

// The Unicode code point of a Windows-1250 byte.
char32_t cp1250_to_code_point(unsigned char byte);

// Appends the UTF-8 form of the Windows-1250 bytes `cp1250` to `out`.
void cp1250_to_utf8(std::string_view cp1250, std::string& out);

}  // namespace xv
