#include "sources/jet4_text.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace xv::sources {

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Writes the UTF-8 form of a code unit that is no surrogate.
char* put(char* p, std::uint32_t unit) {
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
  return p;
}

bool plain(std::uint32_t unit) { return unit != 0 && (unit < 0xD800 || unit > 0xDFFF); }

// The number of leading bytes of the little-endian word `w` that are ASCII
// characters other than 0: all 8, or those before the first 0 or byte
// above 0x7F (the lowest byte the test marks: the subtraction borrows only
// out of a 0 byte, into the bytes after it).
std::size_t ascii_bytes(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const std::uint64_t marked = (w | (w - kOnes)) & kHighs;
  return marked == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(marked) / 8);
}

// The same for the four little-endian UCS-2 code units of `w`: how many
// leading ones are U+0001..U+007F.
std::size_t ascii_units(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0001000100010001ull;
  constexpr std::uint64_t kHighs = 0x8000800080008000ull;
  constexpr std::uint64_t kNotAscii = 0xFF80FF80FF80FF80ull;
  // A unit above 0x7F (the addition carries into its top bit), or 0 (the
  // subtraction borrows into it); carries and borrows go only into the
  // units after the first one marked.
  const std::uint64_t marked = (((w & kNotAscii) + 0x7F807F807F807F80ull) | (w - kOnes)) & kHighs;
  return marked == 0 ? 4 : static_cast<std::size_t>(std::countr_zero(marked) / 16);
}

// The low bytes of the four units of `w`, packed into four bytes.
std::uint32_t pack_units(std::uint64_t w) {
  w = (w | w >> 8) & 0x0000FFFF0000FFFFull;
  return static_cast<std::uint32_t>(w | w >> 16);
}

}  // namespace

bool jet4_text_to_utf8(const unsigned char* text, std::size_t length, std::string& out,
                       std::size_t* characters) {
  // Each stored byte gives at most two bytes of UTF-8, and an ASCII run
  // may write 8 bytes where it keeps fewer.
  const std::size_t start = out.size();
  out.resize(start + 2 * length + 8);
  char* const first = out.data() + start;
  char* p = first;
  std::size_t count = 0;
  bool ok = true;
  if (length >= 2 && text[0] == 0xFF && text[1] == 0xFE) {
    bool compressed = true;
    for (std::size_t i = 2; i < length && ok;) {
      if (text[i] == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        // Eight one-byte characters at a time while they are all ASCII
        // (none 0, none above 0x7F): they are their own UTF-8.
        while (kLittleEndian && i + 8 <= length) {
          std::uint64_t w;
          std::memcpy(&w, text + i, 8);
          std::memcpy(p, &w, 8);
          const std::size_t ascii = ascii_bytes(w);
          p += ascii;
          i += ascii;
          count += ascii;
          if (ascii < 8) break;
        }
        if (i < length && text[i] != 0) {  // 1..255: never a surrogate
          p = put(p, text[i++]);
          ++count;
        }
      } else if (i + 2 <= length) {
        const std::uint32_t unit = text[i] | std::uint32_t{text[i + 1]} << 8;
        ok = plain(unit);
        if (ok) p = put(p, unit);
        ++count;
        i += 2;
      } else {
        ok = false;
      }
    }
  } else if (length % 2 != 0) {
    ok = false;
  } else {
    for (std::size_t i = 0; i < length && ok;) {
      // Four ASCII code units at a time, written as their low bytes.
      while (kLittleEndian && i + 8 <= length) {
        std::uint64_t w;
        std::memcpy(&w, text + i, 8);
        const std::uint32_t packed = pack_units(w);
        std::memcpy(p, &packed, 4);
        const std::size_t ascii = ascii_units(w);
        p += ascii;
        i += 2 * ascii;
        count += ascii;
        if (ascii < 4) break;
      }
      if (i == length) break;
      const std::uint32_t unit = text[i] | std::uint32_t{text[i + 1]} << 8;
      ok = plain(unit);
      if (ok) p = put(p, unit);
      ++count;
      i += 2;
    }
  }
  out.resize(ok ? start + static_cast<std::size_t>(p - first) : start);
  if (ok && characters != nullptr) *characters = count;
  return ok;
}

}  // namespace xv::sources
