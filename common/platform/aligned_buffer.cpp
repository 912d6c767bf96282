#include "common/platform/aligned_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace xv::platform {
namespace {

constexpr std::size_t kCacheLine = 64;

std::size_t round_up(std::size_t bytes, std::size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

// What taking `bytes` takes: whole huge pages from kHugeFrom on, whole cache
// lines below.
std::size_t capacity_for(std::size_t bytes) {
  return bytes >= kHugeFrom ? round_up(bytes, kHugePage)
                            : round_up(bytes == 0 ? 1 : bytes, kCacheLine);
}

// `capacity` bytes (from capacity_for). Mapped memory is zero-filled, and
// 2 MiB-aligned: a larger range is mapped and its ends given back.
char* take(std::size_t capacity, AlignedBuffer::Fill fill) {
  if (capacity < kHugeFrom) {
    void* p = std::aligned_alloc(kCacheLine, capacity);
    if (p == nullptr) throw std::bad_alloc();
    if (fill == AlignedBuffer::Fill::zeroed) std::memset(p, 0, capacity);
    return static_cast<char*>(p);
  }
  void* raw = ::mmap(nullptr, capacity + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto first = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t start = round_up(first, kHugePage);
  const std::uintptr_t end = first + capacity + kHugePage;
  if (start > first) ::munmap(raw, start - first);
  if (end > start + capacity)
    ::munmap(reinterpret_cast<void*>(start + capacity), end - (start + capacity));
#ifdef MADV_HUGEPAGE
  ::madvise(reinterpret_cast<void*>(start), capacity, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<char*>(start);
}

void give_back(char* bytes, std::size_t capacity) {
  if (bytes == nullptr) return;
  if (capacity < kHugeFrom) {
    std::free(bytes);
  } else {
    ::munmap(bytes, capacity);
  }
}

}  // namespace

AlignedBuffer::AlignedBuffer(std::size_t size, Fill fill)
    : bytes_(take(capacity_for(size), fill)), size_(size), capacity_(capacity_for(size)) {}

void AlignedBuffer::resize(std::size_t size) {
  if (size > capacity_) {
    const std::size_t capacity =
        capacity_for(size > capacity_ + capacity_ / 2 ? size : capacity_ + capacity_ / 2);
    char* const fresh = take(capacity, Fill::uninitialized);
    if (size_ > 0) std::memcpy(fresh, bytes_, size_);
    give_back(bytes_, capacity_);
    bytes_ = fresh;
    capacity_ = capacity;
  }
  size_ = size;
}

void AlignedBuffer::reset() {
  give_back(bytes_, capacity_);
  bytes_ = nullptr;
  size_ = capacity_ = 0;
}

}  // namespace xv::platform
