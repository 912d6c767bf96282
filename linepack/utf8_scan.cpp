#include "linepack/utf8_scan.h"

#include <algorithm>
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
// Whole pieces of 256 ASCII bytes from the start of `text`, by AVX2.
__attribute__((target("avx2"))) std::size_t ascii_pieces_avx2(std::string_view text) {
  const char* const p = text.data();
  const __m256i high_bits = _mm256_set1_epi8(static_cast<char>(0x80));
  std::size_t i = 0;
  for (; i + 256 <= text.size(); i += 256) {
    const auto* v = reinterpret_cast<const __m256i*>(p + i);
    __m256i all = _mm256_loadu_si256(v);
    for (int k = 1; k < 8; ++k) all = _mm256_or_si256(all, _mm256_loadu_si256(v + k));
    if (_mm256_testz_si256(all, high_bits) == 0) break;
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

#if XV_UTF8_SCAN_AVX2
// Well-formed UTF-8, 32 bytes at a time, by table lookups on the high and
// low halves of each byte and the one before it, and the lengths the lead
// bytes ask for (the method of Keiser and Lemire, "Validating UTF-8 In Less
// Than One Instruction Per Byte"). Each error class is a bit; a byte pair is
// wrong when a bit is set in all three lookups.
namespace lookup {
constexpr std::uint8_t kTooShort = 1 << 0;   // a lead byte, then no continuation
constexpr std::uint8_t kTooLong = 1 << 1;    // ASCII, then a continuation
constexpr std::uint8_t kOverlong3 = 1 << 2;  // E0 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;   // F4 90..BF, F5..FF
constexpr std::uint8_t kSurrogate = 1 << 4;  // ED A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;  // C0, C1
constexpr std::uint8_t kTooLarge1000 = 1 << 6;
constexpr std::uint8_t kOverlong4 = 1 << 6;  // F0 80..8F
constexpr std::uint8_t kTwoConts = 1 << 7;   // two continuations in a row
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;
}  // namespace lookup

__attribute__((target("avx2"))) inline __m256i table(
    std::uint8_t t0, std::uint8_t t1, std::uint8_t t2, std::uint8_t t3, std::uint8_t t4,
    std::uint8_t t5, std::uint8_t t6, std::uint8_t t7, std::uint8_t t8, std::uint8_t t9,
    std::uint8_t t10, std::uint8_t t11, std::uint8_t t12, std::uint8_t t13, std::uint8_t t14,
    std::uint8_t t15) {
  const auto c = [](std::uint8_t b) { return static_cast<char>(b); };
  return _mm256_setr_epi8(c(t0), c(t1), c(t2), c(t3), c(t4), c(t5), c(t6), c(t7), c(t8), c(t9),
                          c(t10), c(t11), c(t12), c(t13), c(t14), c(t15), c(t0), c(t1), c(t2),
                          c(t3), c(t4), c(t5), c(t6), c(t7), c(t8), c(t9), c(t10), c(t11), c(t12),
                          c(t13), c(t14), c(t15));
}

struct Utf8CheckAvx2 {
  // Set up by the caller (all zero), as a constructor would not be
  // compiled for AVX2.
  __m256i error;
  __m256i previous;    // the 32 bytes before
  __m256i incomplete;  // they end inside a character

  __attribute__((target("avx2"))) static __m256i high_halves(__m256i v) {
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
  }
  // The bytes `n` places before each byte of `v`.
  template <int n>
  __attribute__((target("avx2"))) __m256i before(__m256i v) const {
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(previous, v, 0x21), 16 - n);
  }

  __attribute__((target("avx2"))) void add(__m256i v) {
    using namespace lookup;
    if (_mm256_movemask_epi8(v) == 0) {
      error = _mm256_or_si256(error, incomplete);
      previous = v;
      incomplete = _mm256_setzero_si256();
      return;
    }
    const __m256i prev1 = before<1>(v);
    const __m256i byte_1_high = _mm256_shuffle_epi8(
        table(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
              kTwoConts, kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
              kTooShort | kOverlong3 | kSurrogate,
              kTooShort | kTooLarge | kTooLarge1000 | kOverlong4),
        high_halves(prev1));
    constexpr std::uint8_t kLarge = kCarry | kTooLarge | kTooLarge1000;
    const __m256i byte_1_low = _mm256_shuffle_epi8(
        table(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
              kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
              kLarge | kSurrogate, kLarge, kLarge),
        _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)));
    const __m256i byte_2_high = _mm256_shuffle_epi8(
        table(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
              kTooShort,
              kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
              kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
              kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
              kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge, kTooShort, kTooShort,
              kTooShort, kTooShort),
        high_halves(v));
    const __m256i special =
        _mm256_and_si256(_mm256_and_si256(byte_1_high, byte_1_low), byte_2_high);
    // A third byte follows 111_____, a fourth 1111____: both continuations.
    const __m256i third = _mm256_subs_epu8(before<2>(v), _mm256_set1_epi8(0xE0 - 0x80));
    const __m256i fourth = _mm256_subs_epu8(before<3>(v), _mm256_set1_epi8(0xF0 - 0x80));
    const __m256i continuation_due =
        _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
    error = _mm256_or_si256(error, _mm256_xor_si256(continuation_due, special));
    // Whether the last three bytes start a character they do not finish.
    const __m256i last =
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                         static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
    incomplete = _mm256_subs_epu8(v, last);
    previous = v;
  }
};

__attribute__((target("avx2"))) bool is_utf8_avx2(std::string_view text) {
  Utf8CheckAvx2 check;
  check.error = check.previous = check.incomplete = _mm256_setzero_si256();
  std::size_t i = 0;
  // Text that is not UTF-8 is mostly found so at once: the error is looked
  // at after each piece of 4 KiB.
  while (i + 32 <= text.size()) {
    const std::size_t piece_end = std::min(text.size(), i + 4096);
    for (; i + 32 <= piece_end; i += 32) {
      check.add(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + i)));
    }
    if (_mm256_testz_si256(check.error, check.error) == 0) return false;
  }
  // The rest, and ASCII behind it, so that a character cut at the end shows.
  char rest[32] = {};
  std::memcpy(rest, text.data() + i, text.size() - i);
  check.add(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rest)));
  check.add(_mm256_setzero_si256());
  return _mm256_testz_si256(check.error, check.error) != 0;
}
#endif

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
#if XV_UTF8_SCAN_AVX2
  static const bool avx2 = platform::cpu_features().avx2;
  if (avx2) return is_utf8_avx2(text);
#endif
  return is_utf8_text_baseline(text);
}

bool is_utf8_text_baseline(std::string_view text) {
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
