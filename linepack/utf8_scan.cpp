#include "linepack/utf8_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "common/cp1250.h"
#include "common/platform/cpu_features.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace xv::linepack {
namespace {

// The offset of the first byte beyond ASCII at or after `i`, or the size.
std::size_t skip_ascii(std::string_view text, std::size_t i) {
  const char* const p = text.data();
  const std::size_t n = text.size();
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (const auto high = static_cast<unsigned>(_mm_movemask_epi8(v)); high != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(high));
    }
  }
#else
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (const std::uint64_t high = word & 0x8080808080808080u; high != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return i + static_cast<std::size_t>(std::countr_zero(high)) / 8;
      }
      break;  // found by the byte loop below
    }
  }
#endif
  while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define XV_UTF8_SCAN_AVX2 1
// Whole pieces of 128 ASCII bytes from the start of `text`, by AVX2.
__attribute__((target("avx2"))) std::size_t ascii_pieces_avx2(std::string_view text) {
  const char* const p = text.data();
  std::size_t i = 0;
  for (; i + 128 <= text.size(); i += 128) {
    const auto* v = reinterpret_cast<const __m256i*>(p + i);
    const __m256i high =
        _mm256_or_si256(_mm256_or_si256(_mm256_loadu_si256(v), _mm256_loadu_si256(v + 1)),
                        _mm256_or_si256(_mm256_loadu_si256(v + 2), _mm256_loadu_si256(v + 3)));
    if (_mm256_movemask_epi8(high) != 0) break;
  }
  return i;
}
#endif

// Whole pieces of 64 ASCII bytes from the start of `text`.
std::size_t ascii_pieces(std::string_view text) {
  const char* const p = text.data();
  std::size_t i = 0;
  for (; i + 64 <= text.size(); i += 64) {
#if defined(__SSE2__)
    const auto* v = reinterpret_cast<const __m128i*>(p + i);
    const __m128i high = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                      _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
    if (_mm_movemask_epi8(high) != 0) break;
#else
    std::uint64_t words[8];
    std::memcpy(words, p + i, sizeof words);
    std::uint64_t high = 0;
    for (const std::uint64_t word : words) high |= word;
    if ((high & 0x8080808080808080u) != 0) break;
#endif
  }
  return i;
}

}  // namespace

// Long runs are the rule here (a block of ASCII text): whole pieces are
// skipped first, the piece with the byte found then 16 bytes at a time.
std::size_t ascii_prefix(std::string_view text) {
#if XV_UTF8_SCAN_AVX2
  static const bool avx2 = platform::cpu_features().avx2;
  if (avx2) return skip_ascii(text, ascii_pieces_avx2(text));
#endif
  return skip_ascii(text, ascii_pieces(text));
}

bool is_utf8_text(std::string_view text) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = skip_ascii(text, 0); i < text.size();) {
    if (bytes[i] >= 0xC2 && bytes[i] <= 0xDF && i + 1 < text.size() &&
        (bytes[i + 1] & 0xC0) == 0x80) {
      i += 2;  // a two-byte character, the common kind in European text
    } else {
      char32_t code_point;
      const std::size_t length = decode_utf8(text, i, code_point);
      if (length == 0) return false;
      i += length;
    }
    // Letters beyond ASCII come close together: look at the next byte
    // before a bulk skip.
    if (i < text.size() && bytes[i] >= 0x80) continue;
    i = skip_ascii(text, i);
  }
  return true;
}

}  // namespace xv::linepack
