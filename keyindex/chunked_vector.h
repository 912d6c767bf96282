// A vector that grows in fixed-size blocks: appending never moves or copies
// what is already stored, so memory grows smoothly (no 2x reallocation peak)
// and blocks can be released front to back while the contents are written out.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include "common/platform/aligned_buffer.h"

namespace xv::keyindex {

// Each block takes one 2 MiB huge page (platform/aligned_buffer.h); the
// block size need not be a power of two, since dividing by a constant is cheap.
template <typename T,
          std::size_t kBlockSize =
              (platform::kHugePage / sizeof(T) > 0 ? platform::kHugePage / sizeof(T) : 1)>
class ChunkedVector {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](std::size_t i) { return blocks_[i / kBlockSize][i % kBlockSize]; }
  const T& operator[](std::size_t i) const { return blocks_[i / kBlockSize][i % kBlockSize]; }

  // Appends a value-initialised element and returns its index.
  std::size_t emplace_back() {
    if (size_ % kBlockSize == 0) blocks_.push_back(platform::AlignedArray<T>(kBlockSize));
    (*this)[size_] = T{};
    return size_++;
  }

  void push_back(const T& value) { (*this)[emplace_back()] = value; }

  // Releases the block holding elements [block * kBlockSize, ...). The
  // elements must not be used afterwards.
  void release_block(std::size_t block) { blocks_[block].reset(); }

  static constexpr std::size_t block_size() { return kBlockSize; }

  void clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    size_ = 0;
  }

 private:
  std::vector<platform::AlignedArray<T>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace xv::keyindex
