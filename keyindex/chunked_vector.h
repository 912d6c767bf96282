// A vector that grows in fixed-size blocks: appending never moves or copies
// what is already stored, so memory grows smoothly (no 2x reallocation peak)
// and blocks can be released front to back while the contents are written out.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace xv::keyindex {

template <typename T, std::size_t kBlockSize = 16384>
class ChunkedVector {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](std::size_t i) { return blocks_[i / kBlockSize][i % kBlockSize]; }
  const T& operator[](std::size_t i) const { return blocks_[i / kBlockSize][i % kBlockSize]; }

  // Appends a value-initialised element and returns its index. Blocks are
  // not cleared when they are made: each element is initialised as it is
  // appended, while its cache line is about to be used anyway.
  std::size_t emplace_back() {
    if (size_ % kBlockSize == 0) blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlockSize));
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
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace xv::keyindex
