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
    const std::size_t need = word.size() + 1;
    if (blocks_.empty() || used_ + need > kBlockSize) {
      if (blocks_.size() == kMaxBlocks) return false;
      blocks_.push_back(platform::AlignedArray<unsigned char>(kBlockSize));
      used_ = 0;
    }
    unsigned char* p = blocks_.back().get() + used_;
    p[0] = static_cast<unsigned char>(word.size());
    if (!word.empty()) std::memcpy(p + 1, word.data(), word.size());
    ref = static_cast<Ref>(((blocks_.size() - 1) << kOffsetBits) | used_);
    last_ = used_;
    used_ += need;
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
