#include "linepack/line_index.h"

#include <algorithm>
#include <bit>

#include "common/platform/cpu_features.h"

namespace xv::linepack {
namespace {

// Whether the processor has the bit instructions of x86-64-v3 (POPCNT, and
// TZCNT/BLSR of BMI1): with them the walk over each chunk's bits below
// takes half the time. Elsewhere the baseline instructions do the same.
#if defined(__x86_64__) && defined(__GNUC__)
#define XV_INDEX_BMI 1
#endif

// The number of bits set. Without POPCNT, std::popcount would call a
// library routine: this is the same count in a few instructions.
template <bool kPopcnt>
[[gnu::always_inline]] inline std::size_t bits_set(std::uint64_t bits) {
  if constexpr (kPopcnt) {
    return static_cast<std::size_t>(__builtin_popcountll(bits));
  } else {
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<std::size_t>((bits * 0x0101010101010101u) >> 56);
  }
}

// Keeps the compiler from knowing what `bits` holds: it would otherwise
// test for the bits running out after each entry and store the remaining
// entries at once, a branch that depends on the data after all.
[[gnu::always_inline]] inline void hide(std::uint64_t& bits) {
#if defined(__GNUC__)
  asm("" : "+r"(bits));
#else
  (void)bits;
#endif
}

// Appends the offsets `base` + i of the bits i set in `bits` to `out`; returns
// how many. Writes four entries, or eight, whatever the count (the extra ones
// are overwritten later), so that a chunk with few line ends - the usual
// case - takes no branch that depends on the data.
template <bool kPopcnt>
[[gnu::always_inline]] inline std::size_t append_offsets(std::uint32_t* out, std::uint32_t base,
                                                         std::uint64_t bits) {
  const std::size_t count = bits_set<kPopcnt>(bits);
  for (std::size_t i = 0; i < 4; ++i) {
    hide(bits);
    out[i] = base + static_cast<std::uint32_t>(std::countr_zero(bits));
    bits &= bits - 1;
  }
  if (count > 4) {
    for (std::size_t i = 4; i < 8; ++i) {
      hide(bits);
      out[i] = base + static_cast<std::uint32_t>(std::countr_zero(bits));
      bits &= bits - 1;
    }
    for (std::size_t i = 8; i < count; ++i) {
      out[i] = base + static_cast<std::uint32_t>(std::countr_zero(bits));
      bits &= bits - 1;
    }
  }
  return count;
}

template <bool kPopcnt>
[[gnu::always_inline]] inline void index_block_with(const char* bytes, std::size_t size,
                                                    ChunkScanner scan, BlockIndex& index) {
  constexpr std::size_t kExtraEntries = 8;  // what append_offsets may write past the count
  std::size_t count = 0;
  bool nul_in_line = false;
  index.size = size;
  index.end_of_text = false;
  ChunkBytes found[BlockIndex::kWindow / kScanChunk];
  // A place for every byte, taken at once: the pages of the entries never
  // written are never touched.
  if (index.ends.size() < size + kExtraEntries) index.ends.resize(size + kExtraEntries);
  std::uint32_t* const ends = index.ends.data();
  for (std::size_t window = 0; window < size; window += BlockIndex::kWindow) {
    const std::size_t length = std::min(size - window, BlockIndex::kWindow);
    const std::size_t chunks = (length + kScanChunk - 1) / kScanChunk;
    scan(bytes + window, chunks, found);
    if (const std::size_t tail = length % kScanChunk; tail != 0) {
      // The last chunk runs past the block.
      const std::uint64_t valid = (std::uint64_t{1} << tail) - 1;
      found[chunks - 1].line_ends &= valid;
      found[chunks - 1].others &= valid;
    }
    for (std::size_t c = 0; c < chunks; ++c) {
      const auto offset = static_cast<std::uint32_t>(window + c * kScanChunk);
      if (found[c].others == 0 && !nul_in_line) {
        count += append_offsets<kPopcnt>(ends + count, offset, found[c].line_ends);
        continue;
      }
      // A NUL or 0x1A here, or a NUL earlier in the line: the bytes one by one.
      for (std::uint64_t bits = found[c].line_ends | found[c].others; bits != 0; bits &= bits - 1) {
        const auto at = offset + static_cast<std::uint32_t>(std::countr_zero(bits));
        if (bytes[at] == '\n') {
          ends[count++] = at | (nul_in_line ? BlockIndex::kNulMark : 0);
          nul_in_line = false;
        } else if (bytes[at] == '\0') {
          nul_in_line = true;
        } else {  // 0x1A: the input ends here
          index.size = at;
          index.end_of_text = true;
          index.count = count;
          index.nul_after_last_end = nul_in_line;
          return;
        }
      }
    }
  }
  index.count = count;
  index.nul_after_last_end = nul_in_line;
}

#if XV_INDEX_BMI
__attribute__((target("popcnt,bmi"))) void index_block_bmi(const char* bytes, std::size_t size,
                                                           ChunkScanner scan, BlockIndex& index) {
  index_block_with<true>(bytes, size, scan, index);
}
#endif

}  // namespace

void index_block_baseline(const char* bytes, std::size_t size, ChunkScanner scan,
                          BlockIndex& index) {
  index_block_with<false>(bytes, size, scan, index);
}

void index_block(const char* bytes, std::size_t size, ChunkScanner scan, BlockIndex& index) {
#if XV_INDEX_BMI
  static const bool bmi = platform::cpu_features().popcnt && platform::cpu_features().bmi1;
  if (bmi) return index_block_bmi(bytes, size, scan, index);
#endif
  index_block_baseline(bytes, size, scan, index);
}

}  // namespace xv::linepack
