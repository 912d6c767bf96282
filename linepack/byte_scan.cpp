#include "linepack/byte_scan.h"

#include "common/platform/cpu_features.h"

#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define XV_SCAN_X86 1
#endif

namespace xv::linepack {

void scan_chunks_portable(const char* bytes, std::size_t chunks, ChunkBytes* found) {
  for (std::size_t c = 0; c < chunks; ++c, bytes += kScanChunk) {
    ChunkBytes chunk{0, 0};
    for (std::size_t i = 0; i < kScanChunk; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << i;
      if (bytes[i] == '\n') chunk.line_ends |= bit;
      if (bytes[i] == '\0' || bytes[i] == '\x1A') chunk.others |= bit;
    }
    found[c] = chunk;
  }
}

#if XV_SCAN_X86

namespace {

void scan_chunks_sse2(const char* bytes, std::size_t chunks, ChunkBytes* found) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i eot = _mm_set1_epi8('\x1A');
  const __m128i nul = _mm_setzero_si128();
  for (std::size_t c = 0; c < chunks; ++c, bytes += kScanChunk) {
    ChunkBytes chunk{0, 0};
    for (std::size_t i = 0; i < kScanChunk; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      const auto line_ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
      const auto others = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, eot))));
      chunk.line_ends |= static_cast<std::uint64_t>(line_ends & 0xFFFFu) << i;
      chunk.others |= static_cast<std::uint64_t>(others & 0xFFFFu) << i;
    }
    found[c] = chunk;
  }
}

__attribute__((target("avx2"))) void scan_chunks_avx2(const char* bytes, std::size_t chunks,
                                                      ChunkBytes* found) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i eot = _mm256_set1_epi8('\x1A');
  const __m256i nul = _mm256_setzero_si256();
  for (std::size_t c = 0; c < chunks; ++c, bytes += kScanChunk) {
    ChunkBytes chunk{0, 0};
    for (std::size_t i = 0; i < kScanChunk; i += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
      const auto line_ends =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lf)));
      const auto others = static_cast<std::uint32_t>(_mm256_movemask_epi8(
          _mm256_or_si256(_mm256_cmpeq_epi8(v, nul), _mm256_cmpeq_epi8(v, eot))));
      chunk.line_ends |= static_cast<std::uint64_t>(line_ends) << i;
      chunk.others |= static_cast<std::uint64_t>(others) << i;
    }
    found[c] = chunk;
  }
}

__attribute__((target("avx512f,avx512bw"))) void scan_chunks_avx512(const char* bytes,
                                                                    std::size_t chunks,
                                                                    ChunkBytes* found) {
  const __m512i lf = _mm512_set1_epi8('\n');
  const __m512i eot = _mm512_set1_epi8('\x1A');
  const __m512i nul = _mm512_setzero_si512();
  for (std::size_t c = 0; c < chunks; ++c, bytes += kScanChunk) {
    const __m512i v = _mm512_loadu_si512(bytes);
    found[c] = ChunkBytes{_mm512_cmpeq_epi8_mask(v, lf),
                          _mm512_cmpeq_epi8_mask(v, nul) | _mm512_cmpeq_epi8_mask(v, eot)};
  }
}

}  // namespace

std::size_t available_chunk_scanners(NamedScanner (&out)[4]) {
  std::size_t count = 0;
  out[count++] = {"portable", scan_chunks_portable};
  out[count++] = {"sse2", scan_chunks_sse2};
  const platform::CpuFeatures& cpu = platform::cpu_features();
  if (cpu.avx2) out[count++] = {"avx2", scan_chunks_avx2};
  if (cpu.avx512bw) out[count++] = {"avx512bw", scan_chunks_avx512};
  return count;
}

#else

std::size_t available_chunk_scanners(NamedScanner (&out)[4]) {
  out[0] = {"portable", scan_chunks_portable};
  return 1;
}

#endif

ChunkScanner best_chunk_scanner() {
  static const ChunkScanner best = [] {
    NamedScanner scanners[4];
    return scanners[available_chunk_scanners(scanners) - 1].scan;
  }();
  return best;
}

}  // namespace xv::linepack
