// Memory for the large arrays of a conversion that are read at random (trie
// nodes, titles, the chain set): zero-filled, 2 MiB aligned and marked for
// transparent huge pages, so that walking them does not miss the TLB at every
// step. Where huge pages are not to be had it is ordinary memory.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace xv::keyindex {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// What an allocation of `bytes` takes: whole huge pages from 2 MiB on,
// ordinary pages below (a small array gets no huge page of its own).
inline std::size_t huge_round(std::size_t bytes) {
  if (bytes < kHugePage) return bytes;
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// Returns `bytes` of zeroed memory, 2 MiB aligned and in huge pages when it
// is at least 2 MiB; throws std::bad_alloc when there is none. Release with
// release_huge().
inline void* map_huge(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes < kHugePage) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
  }
  const std::size_t size = huge_round(bytes);
  void* raw = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto first = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t start = (first + kHugePage - 1) / kHugePage * kHugePage;
  if (start > first) ::munmap(raw, start - first);
  const std::uintptr_t end = first + size + kHugePage;
  if (end > start + size) ::munmap(reinterpret_cast<void*>(start + size), end - (start + size));
#ifdef MADV_HUGEPAGE
  ::madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(start);
}

inline void release_huge(void* p, std::size_t bytes) {
  if (p != nullptr) ::munmap(p, huge_round(bytes == 0 ? 1 : bytes));
}

// An owning pointer to an array of trivial T in such memory.
template <typename T>
struct HugeArrayDeleter {
  std::size_t count = 0;
  void operator()(T* p) const { release_huge(p, count * sizeof(T)); }
};
template <typename T>
using HugeArray = std::unique_ptr<T[], HugeArrayDeleter<T>>;

template <typename T>
HugeArray<T> make_huge_array(std::size_t count) {
  return HugeArray<T>(static_cast<T*>(map_huge(count * sizeof(T))), HugeArrayDeleter<T>{count});
}

}  // namespace xv::keyindex
