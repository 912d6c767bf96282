#include "platform/aligned_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace xv::platform {
namespace {

bool aligned(const void* p, std::size_t alignment) {
  return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}

// Small and large buffers (on both sides of where huge pages start) are
// zero-filled on request, aligned, keep their bytes when they grow from
// small to large, and hand their memory on when moved.
TEST(AlignedBuffer, SizesOnBothSidesOfTheHugePages) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{100}, kHugeFrom - 1, kHugeFrom,
                                 3 * kHugePage + 5}) {
    AlignedBuffer zeroed(size, AlignedBuffer::Fill::zeroed);
    ASSERT_EQ(zeroed.size(), size);
    EXPECT_TRUE(std::all_of(zeroed.data(), zeroed.data() + size, [](char c) { return c == 0; })) << size;
    EXPECT_TRUE(aligned(zeroed.data(), size >= kHugeFrom ? kHugePage : 64)) << size;

    AlignedBuffer grown(size);
    for (std::size_t i = 0; i < size; ++i) grown.data()[i] = static_cast<char>(i * 7);
    grown.resize(size + 2 * kHugePage);
    EXPECT_TRUE(aligned(grown.data(), kHugePage)) << size;
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(grown.data()[i], static_cast<char>(i * 7)) << size;

    char* const bytes = grown.data();
    AlignedBuffer moved(std::move(grown));
    EXPECT_EQ(moved.data(), bytes);
    EXPECT_TRUE(grown.empty());
  }
}

TEST(AlignedArray, IsZeroFilledAndIndexedByElement) {
  struct Pair {
    std::uint32_t a;
    std::uint64_t b;
  };
  AlignedArray<Pair> pairs(kHugePage / sizeof(Pair) + 3);
  EXPECT_EQ(pairs[kHugePage / sizeof(Pair) + 2].b, 0u);
  pairs[5] = {1, 2};
  EXPECT_EQ(reinterpret_cast<const char*>(&pairs[5]) - reinterpret_cast<const char*>(pairs.get()),
            static_cast<std::ptrdiff_t>(5 * sizeof(Pair)));
  pairs.reset();
  EXPECT_FALSE(pairs);
}

}  // namespace
}  // namespace xv::platform
