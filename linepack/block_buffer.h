// Memory for the large blocks that linepack reads into and writes from.
//
// Every byte of the input and of the output passes through such a block
// once, copied by the kernel or by the packer, so the cost of the memory
// itself shows: with 4 KiB pages, each 4 KiB costs a TLB miss (dear in a
// virtual machine) and each first touch a page fault. A buffer of 1 MiB or
// more is therefore taken in 2 MiB-aligned pieces and offered to the kernel
// for huge pages (madvise MADV_HUGEPAGE on Linux; a hint: without it the
// buffer works the same). Smaller ones are 64-byte aligned. Unlike
// std::vector, growing does not clear the new bytes.
#pragma once

#include <cstddef>
#include <memory>

namespace xv::linepack {

class BlockBuffer {
 public:
  BlockBuffer() = default;
  explicit BlockBuffer(std::size_t size) { resize(size); }

  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

  // At least `size` bytes; the first size() bytes are kept, the others are
  // not initialized.
  void resize(std::size_t size);

 private:
  struct Free {
    void operator()(char* p) const;
  };
  std::unique_ptr<char, Free> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace xv::linepack
