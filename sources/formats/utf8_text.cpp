/*
 * Returns UTF-8 text unchanged, and otherwise maps each byte to the code point of equal value, as
 * ISO 8859-1.
 */
#include "sources/formats/utf8_text.h"

namespace xv::sources {

std::string as_utf8(std::string_view text) {
  if (is_utf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) append_utf8(out, static_cast<unsigned char>(c));
  return out;
}

}  // namespace xv::sources
