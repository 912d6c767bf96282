#include "block_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace xv::linepack {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kCacheLine = 64;

}  // namespace

void BlockBuffer::Free::operator()(char* p) const { std::free(p); }

void BlockBuffer::resize(std::size_t size) {
  if (size > capacity_) {
    // Growth by at least half, as a vector grows. A small buffer is not
    // worth a huge page (which the kernel clears whole at the first touch).
    std::size_t capacity = size > capacity_ + capacity_ / 2 ? size : capacity_ + capacity_ / 2;
    const bool huge = capacity >= kHugePage / 2;
    const std::size_t alignment = huge ? kHugePage : kCacheLine;
    capacity = (capacity + alignment - 1) / alignment * alignment;
    void* fresh = std::aligned_alloc(alignment, capacity);
    if (fresh == nullptr) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (huge) ::madvise(fresh, capacity, MADV_HUGEPAGE);
#endif
    if (size_ > 0) std::memcpy(fresh, bytes_.get(), size_);
    bytes_.reset(static_cast<char*>(fresh));
    capacity_ = capacity;
  }
  size_ = size;
}

}  // namespace xv::linepack
