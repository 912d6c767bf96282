#include "sources/jet4_text.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "common/cp1250.h"

namespace xv::sources {

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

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

// Reads a stored text as libmdb does, handing its characters to `out`:
//   ascii_bytes(w, n)  the first n of the 8 one-byte characters in w are ASCII
//   ascii_units(w, n)  the first n of the 4 UCS-2 code units in w are ASCII
//   unit(u)            any other character (no surrogate, not 0)
// False, as soon as it is known, for a text that is not plain.
template <typename Out>
bool read_text(const unsigned char* text, std::size_t length, Out& out) {
  if (length >= 2 && text[0] == 0xFF && text[1] == 0xFE) {
    bool compressed = true;
    for (std::size_t i = 2; i < length;) {
      if (text[i] == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        // Eight one-byte characters at a time while they are all ASCII.
        while (kLittleEndian && i + 8 <= length) {
          std::uint64_t w;
          std::memcpy(&w, text + i, 8);
          const std::size_t ascii = ascii_bytes(w);
          out.ascii_bytes(w, ascii);
          i += ascii;
          if (ascii < 8) break;
        }
        if (i < length && text[i] != 0) out.unit(text[i++]);  // 1..255: never a surrogate
      } else if (i + 2 <= length) {
        const std::uint32_t unit = text[i] | std::uint32_t{text[i + 1]} << 8;
        if (!plain(unit)) return false;
        out.unit(unit);
        i += 2;
      } else {
        return false;
      }
    }
    return true;
  }
  if (length % 2 != 0) return false;
  for (std::size_t i = 0; i < length;) {
    // Four ASCII code units at a time.
    while (kLittleEndian && i + 8 <= length) {
      std::uint64_t w;
      std::memcpy(&w, text + i, 8);
      const std::size_t ascii = ascii_units(w);
      out.ascii_units(w, ascii);
      i += 2 * ascii;
      if (ascii < 4) break;
    }
    if (i == length) break;
    const std::uint32_t unit = text[i] | std::uint32_t{text[i + 1]} << 8;
    if (!plain(unit)) return false;
    out.unit(unit);
    i += 2;
  }
  return true;
}

// Counts the characters.
struct Counter {
  std::size_t characters = 0;
  void ascii_bytes(std::uint64_t, std::size_t n) { characters += n; }
  void ascii_units(std::uint64_t, std::size_t n) { characters += n; }
  void unit(std::uint32_t) { ++characters; }
};

// Writes single bytes for ASCII; a run writes a whole word where it keeps
// fewer bytes, so the output has 8 bytes of room beyond what it keeps.
struct ByteWriter {
  char* p;
  std::size_t characters = 0;
  void ascii_bytes(std::uint64_t w, std::size_t n) {
    std::memcpy(p, &w, 8);
    p += n;
    characters += n;
  }
  void ascii_units(std::uint64_t w, std::size_t n) {
    const std::uint32_t packed = pack_units(w);
    std::memcpy(p, &packed, 4);
    p += n;
    characters += n;
  }
};

struct Utf8Writer : ByteWriter {
  void unit(std::uint32_t unit) {
    ++characters;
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
  }
};

struct Cp1250Writer : ByteWriter {
  std::size_t substitutions = 0;
  void unit(std::uint32_t unit) {
    ++characters;
    const int byte = cp1250_from_code_point(unit);
    substitutions += byte < 0;
    *p++ = byte < 0 ? kCp1250Substitute : static_cast<char>(byte);
  }
};

}  // namespace

bool jet4_text_to_utf8(const unsigned char* text, std::size_t length, std::string& out,
                       std::size_t* characters) {
  // Each stored byte gives at most two bytes of UTF-8.
  const std::size_t start = out.size();
  out.resize(start + 2 * length + 8);
  Utf8Writer writer;
  writer.p = out.data() + start;
  const bool ok = read_text(text, length, writer);
  out.resize(ok ? static_cast<std::size_t>(writer.p - out.data()) : start);
  if (ok && characters != nullptr) *characters = writer.characters;
  return ok;
}

bool jet4_text_is_plain(const unsigned char* text, std::size_t length, std::size_t& characters) {
  const bool compressed_form = length >= 2 && text[0] == 0xFF && text[1] == 0xFE;
  if (!compressed_form && length % 2 == 0) {
    // UCS-2: every code unit is a character; plain when none is 0 or a
    // surrogate (D800..DFFF), tested four at a time.
    constexpr std::uint64_t kOnes = 0x0001000100010001ull;
    constexpr std::uint64_t kHighs = 0x8000800080008000ull;
    const auto has_zero_unit = [](std::uint64_t w) { return ((w - kOnes) & ~w & kHighs) != 0; };
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, text + i, 8);
      if (!kLittleEndian) break;
      if (has_zero_unit(w) || has_zero_unit((w & 0xF800F800F800F800ull) ^ 0xD800D800D800D800ull)) {
        return false;
      }
    }
    for (; i < length; i += 2) {
      if (!plain(text[i] | std::uint32_t{text[i + 1]} << 8)) return false;
    }
    characters = length / 2;
    return true;
  }
  Counter counter;
  const bool ok = read_text(text, length, counter);
  characters = counter.characters;
  return ok;
}

std::size_t jet4_text_to_cp1250(const unsigned char* text, std::size_t length, std::string& out) {
  // Each character takes at least one stored byte and gives one byte.
  const std::size_t start = out.size();
  out.resize(start + length + 8);
  Cp1250Writer writer;
  writer.p = out.data() + start;
  if (!read_text(text, length, writer)) {
    // Not plain after all (the file changed since it was checked): what
    // was read stands, the export fails on the change.
  }
  out.resize(static_cast<std::size_t>(writer.p - out.data()));
  return writer.substitutions;
}

}  // namespace xv::sources
