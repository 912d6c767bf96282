#include "linepack/line_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "linepack/byte_scan.h"

namespace xv::linepack {
namespace {

using namespace std::string_literals;

// Every scanner the processor runs gives the masks of the byte loop: each
// special byte at each place of a chunk, and chunks of random bytes.
TEST(ChunkScanner, EveryScannerFindsWhatTheByteLoopFinds) {
  std::string bytes;
  for (const char special : {'\n', '\0', '\x1A'}) {
    for (std::size_t at = 0; at < kScanChunk; ++at) {
      std::string chunk(kScanChunk, 'a');
      chunk[at] = special;
      chunk[kScanChunk - 1 - at] = special == '\n' ? '\x1A' : '\n';
      bytes += chunk;
    }
  }
  std::mt19937 random(5);
  for (int i = 0; i < 64; ++i) {
    for (std::size_t k = 0; k < kScanChunk; ++k) {
      // Mostly the bytes around the special ones, where a wrong comparison shows.
      bytes.push_back(static_cast<char>(random() % 2 ? random() % 0x20 : random() % 256));
    }
  }
  const std::size_t chunks = bytes.size() / kScanChunk;
  std::vector<ChunkBytes> expected(chunks), found(chunks);
  scan_chunks_portable(bytes.data(), chunks, expected.data());
  // The reference itself: LF first and 0x1A last in the first chunk.
  EXPECT_EQ(expected[0], (ChunkBytes{1, std::uint64_t{1} << 63}));
  NamedScanner scanners[4];
  const std::size_t count = available_chunk_scanners(scanners);
  for (std::size_t s = 0; s < count; ++s) {
    std::fill(found.begin(), found.end(), ChunkBytes{~std::uint64_t{0}, ~std::uint64_t{0}});
    scanners[s].scan(bytes.data(), chunks, found.data());
    for (std::size_t c = 0; c < chunks; ++c) {
      ASSERT_EQ(found[c], expected[c]) << scanners[s].name << ", chunk " << c;
    }
  }
}

// A plain model of the index: the line ends, each with whether its line
// (from the block's start, for the first) holds a NUL, cut at a 0x1A.
BlockIndex reference_index(const std::string& bytes) {
  BlockIndex index;
  bool nul = false;
  index.size = bytes.size();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1A') {
      index.size = i;
      index.end_of_text = true;
      break;
    }
    if (bytes[i] == '\0') nul = true;
    if (bytes[i] == '\n') {
      index.ends.push_back(static_cast<std::uint32_t>(i) | (nul ? BlockIndex::kNulMark : 0));
      nul = false;
    }
  }
  index.count = index.ends.size();
  index.nul_after_last_end = nul;
  return index;
}

// Both ways of indexing (with and without the newer bit instructions) give
// the model's index.
void expect_index(const std::string& bytes, const std::string& name) {
  // The bytes behind the block are read but must not count: make them LFs.
  std::string padded = bytes + std::string(kScanChunk, '\n');
  const BlockIndex expected = reference_index(bytes);
  for (const auto indexer : {index_block, index_block_baseline}) {
    BlockIndex index;
    indexer(padded.data(), bytes.size(), best_chunk_scanner(), index);
    const std::string which = name + (indexer == index_block ? "" : ", baseline");
    EXPECT_EQ(index.size, expected.size) << which;
    EXPECT_EQ(index.end_of_text, expected.end_of_text) << which;
    EXPECT_EQ(index.nul_after_last_end, expected.nul_after_last_end) << which;
    ASSERT_EQ(index.count, expected.count) << which;
    for (std::size_t i = 0; i < index.count; ++i) {
      ASSERT_EQ(index.ends[i], expected.ends[i]) << which << ", line end " << i;
    }
  }
}

TEST(BlockIndex, FindsLineEndsNulsAndTheEndOfText) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"no line end", "abc"},
      {"line ends at a chunk's edges",
       std::string(63, 'a').append("\n\n").append(62, 'b').append("\n")},
      {"a chunk of line ends only", std::string(64, '\n')},
      {"NUL before the first line end", "a\0b\ncd\n"s},
      {"NUL behind the last line end", "ab\ncd\0e"s},
      {"NUL without a line end", "a\0b"s},
      {"NUL in the line after a marked one", "\0\n\n\0\0\n"s},
      {"0x1A cuts the block",
       "ab\ncd\x1A"
       "ef\ngh\n"},
      {"NUL before 0x1A", "ab\nc\0d\x1A\n"s},
      {"0x1A first", "\x1A\n\n"},
      // (append, not +: GCC 12 reports a false -Warray-bounds for
      // std::string(n, c) + "..." here)
      {"line ends across windows", std::string(BlockIndex::kWindow - 1, 'x')
                                       .append("\n\n")
                                       .append(BlockIndex::kWindow, 'y')
                                       .append("\n\0"s)},
  };
  for (const Case& c : cases) expect_index(c.bytes, c.name);
}

TEST(BlockIndex, AgreesWithAPlainModelOnRandomBlocks) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    const std::size_t size = random() % 3 == 0 ? random() % 20000 : random() % 300;
    const auto density = 1 + random() % 60;  // one special byte in about `density`
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) {
      const auto pick = random() % (density * 8);
      bytes.push_back(pick < 6                         ? '\n'
                      : pick == 6                      ? '\0'
                      : pick == 7 && random() % 4 == 0 ? '\x1A'
                                                       : 'a');
    }
    expect_index(bytes, "round " + std::to_string(round));
  }
}

}  // namespace
}  // namespace xv::linepack
