// Storage for the folded titles of one conversion: short byte strings (at
// most 255 bytes) packed back to back in 2 MiB blocks, each prefixed by its
// length, and named by a 32-bit reference (block number and offset).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "common/platform/aligned_buffer.h"

namespace xv::keyindex {

// A hash of a folded title, for sets of titles.
inline std::uint32_t word_hash(std::string_view word) {
  constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = word.size() * k;
  const char* p = word.data();
  std::size_t n = word.size();
  for (; n >= 8; n -= 8, p += 8) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    h = (h ^ v) * k;
    h ^= h >> 29;
  }
  if (n > 0) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, n);
    h = (h ^ v) * k;
  }
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  return static_cast<std::uint32_t>(h);
}

class WordArena {
 public:
  using Ref = std::uint32_t;

  static constexpr std::size_t kOffsetBits = 21;
  static constexpr std::size_t kBlockSize = std::size_t{1} << kOffsetBits;  // 2 MiB: a huge page
  static constexpr std::size_t kMaxBlocks = std::size_t{1} << (32 - kOffsetBits);
  static constexpr std::size_t kMaxWordLength = 255;

  // Stores `word` (at most 255 bytes). Returns false when the arena is full
  // (4 GiB of words).
  bool add(std::string_view word, Ref& ref) {
    char* const room = reserve(word.size());
    if (room == nullptr) return false;
    if (!word.empty()) std::memcpy(room, word.data(), word.size());
    ref = commit(word.size());
    return true;
  }

  // Room for a word of at most `size` bytes (at most 255), to be written
  // there and kept with commit(length); null when the arena is full. Until
  // then the room is the arena's: a later reserve() or add() reuses it.
  char* reserve(std::size_t size) {
    if (blocks_.empty() || used_ + size + 1 > kBlockSize) {
      if (blocks_.size() == kMaxBlocks) return nullptr;
      blocks_.push_back(platform::AlignedArray<unsigned char>(kBlockSize));
      used_ = 0;
    }
    return reinterpret_cast<char*>(blocks_.back().get() + used_ + 1);
  }
  // Keeps the first `length` bytes written at the last reserve() as a word.
  Ref commit(std::size_t length) {
    blocks_.back()[used_] = static_cast<unsigned char>(length);
    const Ref ref = static_cast<Ref>(((blocks_.size() - 1) << kOffsetBits) | used_);
    last_ = used_;
    used_ += length + 1;
    return ref;
  }

  // Takes back the word added last.
  void remove_last() { used_ = last_; }

  std::string_view get(Ref ref) const {
    const unsigned char* p = blocks_[ref >> kOffsetBits].get() + (ref & (kBlockSize - 1));
    return {reinterpret_cast<const char*>(p + 1), p[0]};
  }

  void prefetch(Ref ref) const {
    __builtin_prefetch(blocks_[ref >> kOffsetBits].get() + (ref & (kBlockSize - 1)));
  }
  void clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    used_ = last_ = 0;
  }

 private:
  std::vector<platform::AlignedArray<unsigned char>> blocks_;
  std::size_t used_ = 0;
  std::size_t last_ = 0;
};

}  // namespace xv::keyindex
