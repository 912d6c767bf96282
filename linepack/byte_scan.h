// Finding the bytes that matter to the line reader - LF, NUL and 0x1A - 64
// bytes at a time, in one pass over the input.
//
// A scan answers for each 64-byte chunk with two bit masks (bit i stands for
// byte i of the chunk): one for LF, one for NUL and 0x1A, which are rare.
// Text lines are short, so comparing whole chunks against the three bytes
// replaces a memchr per line and the separate searches for NUL and 0x1A.
//
// The work is done by the widest vector instructions the processor has:
// AVX-512BW or AVX2 where present (chosen once, at run time), else SSE2,
// which every x86-64 has; other machines take the byte loop. All give the
// same masks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xv::linepack {

inline constexpr std::size_t kScanChunk = 64;

// Left uninitialized by default (like an int), so that an array of them
// costs nothing to set up.
struct ChunkBytes {
  std::uint64_t line_ends;  // LF
  std::uint64_t others;     // NUL or 0x1A

  bool operator==(const ChunkBytes&) const = default;
};

// Scans `chunks` chunks of 64 bytes from `bytes` (all of them are read) into
// found[0 .. chunks).
using ChunkScanner = void (*)(const char* bytes, std::size_t chunks, ChunkBytes* found);

// The byte loop, the reference the others are tested against.
void scan_chunks_portable(const char* bytes, std::size_t chunks, ChunkBytes* found);

// The fastest scanner this processor runs.
ChunkScanner best_chunk_scanner();

// Every scanner this processor runs, with its name, for tests and benchmarks.
struct NamedScanner {
  const char* name;
  ChunkScanner scan;
};
std::size_t available_chunk_scanners(NamedScanner (&out)[4]);

}  // namespace xv::linepack
