#include "sources/jet4_text.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace xv::sources {

bool jet4_text_to_utf8(const unsigned char* text, std::size_t length, std::string& out) {
  // Each stored byte gives at most two bytes of UTF-8.
  const std::size_t start = out.size();
  out.resize(start + 2 * length);
  char* p = out.data() + start;
  const auto put = [&p](std::uint32_t unit) {
    if (unit < 0x80) {
      *p++ = static_cast<char>(unit);
    } else if (unit < 0x800) {
      *p++ = static_cast<char>(0xC0 | unit >> 6);
      *p++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      *p++ = static_cast<char>(0xE0 | unit >> 12);
      *p++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (unit & 0x3F));
    }
  };
  const auto plain = [](std::uint32_t unit) {
    return unit != 0 && (unit < 0xD800 || unit > 0xDFFF);
  };
  bool ok = true;
  if (length >= 2 && text[0] == 0xFF && text[1] == 0xFE) {
    bool compressed = true;
    for (std::size_t i = 2; i < length && ok;) {
      if (text[i] == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        // Eight one-byte characters at a time while they are all ASCII
        // (none 0, none above 0x7F): they are their own UTF-8. Of a word
        // that holds another byte, the ASCII ones before it are kept: in
        // little-endian order the lowest byte the test marks is the first
        // 0 or byte above 0x7F (the subtraction borrows only out of a 0
        // byte, into the bytes after it).
        while (i + 8 <= length) {
          std::uint64_t w;
          std::memcpy(&w, text + i, 8);
          constexpr std::uint64_t kOnes = 0x0101010101010101ull;
          constexpr std::uint64_t kHighs = 0x8080808080808080ull;
          const std::uint64_t marked = (w | (w - kOnes)) & kHighs;
          std::memcpy(p, &w, 8);  // the output has room: 2 bytes for each stored one
          if (marked != 0) {
            const std::size_t ascii = std::endian::native == std::endian::little
                                          ? static_cast<std::size_t>(std::countr_zero(marked) / 8)
                                          : 0;
            p += ascii;
            i += ascii;
            break;
          }
          p += 8;
          i += 8;
        }
        if (i < length && text[i] != 0) put(text[i++]);  // 1..255: never a surrogate
      } else if (i + 2 <= length) {
        const std::uint32_t unit = text[i] | std::uint32_t{text[i + 1]} << 8;
        ok = plain(unit);
        if (ok) put(unit);
        i += 2;
      } else {
        ok = false;
      }
    }
  } else if (length % 2 != 0) {
    ok = false;
  } else {
    for (std::size_t i = 0; i < length && ok; i += 2) {
      const std::uint32_t unit = text[i] | std::uint32_t{text[i + 1]} << 8;
      ok = plain(unit);
      if (ok) put(unit);
    }
  }
  out.resize(ok ? static_cast<std::size_t>(p - out.data()) : start);
  return ok;
}

}  // namespace xv::sources
