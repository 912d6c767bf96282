// Memory for the large buffers and arrays of the programs: blocks of a file
// read or written, and arrays walked at random (trie nodes, titles).
//
// Every byte of such a buffer is touched often or at random, so the cost of
// the memory itself shows: with 4 KiB pages each 4 KiB costs a TLB miss
// (dear in a virtual machine) and a page fault at its first touch. A buffer
// of kHugeFrom bytes or more is therefore mapped in whole, 2 MiB-aligned huge
// pages and offered to the kernel for transparent huge pages (madvise
// MADV_HUGEPAGE where the system has it; a hint: without it the buffer works
// the same). Smaller ones are 64-byte aligned heap memory, which is cheap to
// take and give back many times.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace xv::platform {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;
inline constexpr std::size_t kHugeFrom = kHugePage / 2;

// An owning, movable buffer of bytes. Unlike std::vector, the bytes are not
// cleared unless asked for, and growing does not clear the new ones.
class AlignedBuffer {
 public:
  enum class Fill { uninitialized, zeroed };

  AlignedBuffer() = default;
  // `size` bytes; throws std::bad_alloc when there is no memory.
  explicit AlignedBuffer(std::size_t size, Fill fill = Fill::uninitialized);
  AlignedBuffer(AlignedBuffer&& other) noexcept { swap(other); }
  AlignedBuffer& operator=(AlignedBuffer&& other) noexcept {
    AlignedBuffer(std::move(other)).swap(*this);
    return *this;
  }
  ~AlignedBuffer() { reset(); }

  char* data() { return bytes_; }
  const char* data() const { return bytes_; }
  std::size_t size() const { return size_; }
  bool empty() const { return bytes_ == nullptr; }

  // At least `size` bytes: the first size() bytes are kept, the others are
  // not initialized. Grows by at least half, as a vector grows.
  void resize(std::size_t size);

  // Gives the memory back.
  void reset();

  void swap(AlignedBuffer& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // what was taken: mapped when at least kHugeFrom
};

// A fixed-size array of trivial T in such memory, zero-filled.
template <typename T>
class AlignedArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  AlignedArray() = default;
  explicit AlignedArray(std::size_t count)
      : buffer_(count * sizeof(T), AlignedBuffer::Fill::zeroed) {}

  T* get() { return reinterpret_cast<T*>(buffer_.data()); }
  const T* get() const { return reinterpret_cast<const T*>(buffer_.data()); }
  T& operator[](std::size_t i) { return get()[i]; }
  const T& operator[](std::size_t i) const { return get()[i]; }
  explicit operator bool() const { return !buffer_.empty(); }

  void reset() { buffer_.reset(); }

 private:
  AlignedBuffer buffer_;
};

}  // namespace xv::platform
