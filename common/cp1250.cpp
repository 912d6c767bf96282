#include "common/cp1250.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace xv {
namespace {

// Code points of the bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// The highest code point in the code page is U+2122 (trade mark sign).
constexpr char32_t kTableEnd = 0x2123;

// Reverse table: code point -> byte + 1 (0 = not in the code page).
struct ReverseTable {
  std::array<std::uint16_t, kTableEnd> byte_plus_one{};
  constexpr ReverseTable() {
    for (char32_t c = 0; c < 0x80; ++c) byte_plus_one[c] = static_cast<std::uint16_t>(c + 1);
    for (unsigned b = 0; b < 128; ++b) {
      byte_plus_one[kHighHalf[b]] = static_cast<std::uint16_t>(0x80 + b + 1);
    }
  }
};

constexpr ReverseTable kReverse;

}  // namespace

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return;
  }
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t n;
  char32_t min;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    n = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

int cp1250_from_code_point(char32_t code_point) {
  if (code_point >= kTableEnd) return -1;
  const int b = kReverse.byte_plus_one[code_point];
  return b - 1;
}

char32_t cp1250_to_code_point(unsigned char byte) {
  return byte < 0x80 ? char32_t{byte} : char32_t{kHighHalf[byte - 0x80]};
}

Utf8ToCp1250Result utf8_to_cp1250(std::string_view utf8, std::string& out) {
  // Every character becomes one byte and takes at least one: the output
  // needs at most as many bytes as the input, and 8 more let an ASCII run
  // be copied eight bytes at a time.
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  const std::size_t start = out.size();
  out.resize(start + utf8.size() + 8);
  char* const first = out.data() + start;
  char* p = first;
  const char* const s = utf8.data();
  const std::size_t size = utf8.size();
  Utf8ToCp1250Result result;
  std::size_t i = 0;
  while (i < size) {
    // ASCII runs, the common case, are their own Windows-1250.
    while (i + 8 <= size) {
      std::uint64_t w;
      std::memcpy(&w, s + i, 8);
      std::memcpy(p, &w, 8);  // the output has room (see above)
      if (const std::uint64_t high = w & kHighBits; high != 0) {
        // Keeps the ASCII bytes before the first that is not.
        const std::size_t ascii = std::endian::native == std::endian::little
                                      ? static_cast<std::size_t>(std::countr_zero(high) / 8)
                                      : 0;
        p += ascii;
        i += ascii;
        break;
      }
      p += 8;
      i += 8;
    }
    if (i == size) break;
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
      *p++ = static_cast<char>(b0);
      ++i;
      continue;
    }
    char32_t cp;
    std::size_t n;
    if (b0 >= 0xC2 && b0 < 0xE0 && i + 1 < size &&
        (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      // Two bytes (Central European letters among them), never overlong.
      cp = static_cast<char32_t>((b0 & 0x1F) << 6 | (static_cast<unsigned char>(s[i + 1]) & 0x3F));
      n = 2;
    } else {
      n = decode_utf8(utf8, i, cp);
    }
    if (n == 0) {
      if (result.malformed++ == 0) result.first_malformed = i;
      *p++ = kCp1250Substitute;
      ++i;
      continue;
    }
    const int byte = cp1250_from_code_point(cp);
    if (byte < 0) {
      ++result.substitutions;
      *p++ = kCp1250Substitute;
    } else {
      *p++ = static_cast<char>(byte);
    }
    i += n;
  }
  result.characters = static_cast<std::size_t>(p - first);
  out.resize(start + result.characters);
  return result;
}

void cp1250_to_utf8(std::string_view cp1250, std::string& out) {
  out.reserve(out.size() + cp1250.size());
  for (const char c : cp1250) append_utf8(out, cp1250_to_code_point(static_cast<unsigned char>(c)));
}

bool is_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t code_point;
    const std::size_t length = decode_utf8(s, i, code_point);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace xv
