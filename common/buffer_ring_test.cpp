#include "common/buffer_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace xv {
namespace {

// Everything published arrives, in order, through a ring much smaller than
// what passes through it; drain() waits for the last one to be given back.
TEST(BufferRing, HandsOverEveryBufferInOrder) {
  BufferRing<std::vector<std::uint32_t>, 3> ring;
  std::vector<std::uint32_t> seen;
  std::jthread consumer([&] {
    while (std::vector<std::uint32_t>* batch = ring.take()) {
      seen.insert(seen.end(), batch->begin(), batch->end());
      ring.give_back();
    }
  });
  std::uint32_t next = 0;
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint32_t>* batch = ring.acquire();
    ASSERT_NE(batch, nullptr);
    batch->clear();
    for (int i = 0; i < round % 7; ++i) batch->push_back(next++);
    ring.publish();
  }
  EXPECT_TRUE(ring.drain());
  ring.finish();
  consumer.join();
  ASSERT_EQ(seen.size(), next);
  for (std::uint32_t i = 0; i < next; ++i) ASSERT_EQ(seen[i], i);
}

// Either side can give up: a consumer that stops frees a producer waiting
// for room, and a thread's stop request frees a consumer waiting for a
// buffer (so that joining it does not wait forever).
TEST(BufferRing, EitherSideCanStopTheOther) {
  {
    BufferRing<int, 2> ring;
    std::jthread consumer([&] {
      ring.take();
      ring.stop();
    });
    int acquired = 0;
    while (ring.acquire() != nullptr) {
      ++acquired;
      ring.publish();
    }
    EXPECT_GE(acquired, 1);
    EXPECT_LE(acquired, 2);  // nothing was given back
    EXPECT_FALSE(ring.drain());
  }
  {
    BufferRing<int, 2> ring;
    bool ended = false;
    {
      std::jthread consumer([&](std::stop_token stop) {
        const auto stop_ring = ring.stop_on(std::move(stop));
        while (ring.take() != nullptr) ring.give_back();
        ended = true;
      });
    }  // request_stop, join
    EXPECT_TRUE(ended);
    EXPECT_EQ(ring.acquire(), nullptr);
  }
}

}  // namespace
}  // namespace xv
