#include "common/platform/aligned_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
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
  for (const std::size_t size :
       {std::size_t{1}, std::size_t{100}, kHugeFrom - 1, kHugeFrom, 3 * kHugePage + 5}) {
    AlignedBuffer zeroed(size, AlignedBuffer::Fill::zeroed);
    ASSERT_EQ(zeroed.size(), size);
    EXPECT_EQ(std::memcmp(zeroed.data(), std::string(size, '\0').data(), size), 0) << size;
    EXPECT_TRUE(aligned(zeroed.data(), size >= kHugeFrom ? kHugePage : 64)) << size;

    std::string pattern(size, '\0');
    for (std::size_t i = 0; i < size; ++i) pattern[i] = static_cast<char>(i * 7);
    AlignedBuffer grown(size);
    std::memcpy(grown.data(), pattern.data(), size);
    grown.resize(size + 2 * kHugePage);
    EXPECT_TRUE(aligned(grown.data(), kHugePage)) << size;
    EXPECT_EQ(std::memcmp(grown.data(), pattern.data(), size), 0) << size;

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
