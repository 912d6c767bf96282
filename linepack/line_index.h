// Finding the line ends of a block of text in one pass (line rules:
// line_reader.h).
//
// The block is scanned 64 bytes at a time for LF, NUL and 0x1A together
// (byte_scan.h). The positions of its LFs go to a table, each marked when
// the line it closes holds a NUL, and a 0x1A cuts the block (and the input)
// where it is. Lines are then handed out from the table with no search and
// few branches, and a line states whether it holds a NUL without another
// pass over its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "linepack/byte_scan.h"

namespace xv::linepack {

// Leaves the elements that a vector grows by unset, so that growing it
// touches no memory: the table of line ends is sized for a line end in
// every byte, and only the entries written are ever read.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <typename U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

struct BlockIndex {
  // Set on an entry of `ends` whose line holds a NUL; for the first entry,
  // a NUL between the block's start and that LF (the line may have begun
  // in the block before).
  static constexpr std::uint32_t kNulMark = std::uint32_t{1} << 31;
  // Blocks are indexed in pieces of this size; a block may not be larger
  // than kNulMark bytes.
  static constexpr std::size_t kWindow = 8192;

  // LF offsets from the block's start, in the first `count` entries
  std::vector<std::uint32_t, UnsetAllocator<std::uint32_t>> ends;
  std::size_t count = 0;
  std::size_t size = 0;             // the block's bytes up to a 0x1A, or all of them
  bool end_of_text = false;         // a 0x1A ended the block
  bool nul_after_last_end = false;  // a NUL behind the last LF (anywhere, when there is none)
};

// Indexes `size` bytes at `bytes`, reading up to kScanChunk - 1 bytes past
// them (their values do not matter). Uses the bit instructions of x86-64-v3
// (POPCNT, BMI1) where the processor has them.
void index_block(const char* bytes, std::size_t size, ChunkScanner scan, BlockIndex& index);

// The same with the baseline instructions only, as on processors without
// them; for tests.
void index_block_baseline(const char* bytes, std::size_t size, ChunkScanner scan,
                          BlockIndex& index);

}  // namespace xv::linepack
