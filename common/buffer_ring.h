// Hands buffers from one thread to another in order, reusing a ring of a
// few of them: the producer fills one while the consumer works through the
// ones filled before (as zstd's programs/fileio_asyncio.h does for its
// reads and writes).
//
// One producer and one consumer. The producer acquire()s an empty buffer,
// fills it and publish()es it; the consumer take()s the filled ones in the
// order they were published and give_back()s each when it is done with it.
// Either side can end the exchange: the producer with finish() after its
// last buffer, either side with stop() when it gives up (or gets a stop
// request: see stop_on()); after stop() both sides' waits return nullptr.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <utility>

namespace xv {

template <typename T, std::size_t kSlots>
class BufferRing {
 public:
  // Producer: an empty buffer to fill, waiting while all are filled or in
  // use; nullptr once stopped.
  T* acquire() {
    std::unique_lock lock(mutex_);
    has_room_.wait(lock, [&] { return stopped_ || filled_ - given_back_ < kSlots; });
    return stopped_ ? nullptr : &slots_[filled_ % kSlots];
  }
  // Producer: an empty buffer when one is free now, else nullptr (also once
  // stopped).
  T* try_acquire() {
    std::lock_guard lock(mutex_);
    return !stopped_ && filled_ - given_back_ < kSlots ? &slots_[filled_ % kSlots] : nullptr;
  }
  // Producer: waits until a buffer is free; false once stopped.
  bool wait_for_room() {
    std::unique_lock lock(mutex_);
    has_room_.wait(lock, [&] { return stopped_ || filled_ - given_back_ < kSlots; });
    return !stopped_;
  }
  // Producer: the buffer from acquire() is filled.
  void publish() {
    {
      std::lock_guard lock(mutex_);
      ++filled_;
    }
    has_buffer_.notify_one();
  }
  // Producer: no more buffers will come.
  void finish() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    has_buffer_.notify_one();
  }
  // Producer: waits until every buffer published is given back; false when
  // the exchange was stopped.
  bool drain() {
    std::unique_lock lock(mutex_);
    has_room_.wait(lock, [&] { return stopped_ || given_back_ == filled_; });
    return !stopped_;
  }

  // Consumer: the next filled buffer, waiting for it; nullptr after the
  // last one, or once stopped.
  T* take() {
    std::unique_lock lock(mutex_);
    has_buffer_.wait(lock, [&] { return stopped_ || finished_ || taken_ < filled_; });
    return !stopped_ && taken_ < filled_ ? &slots_[taken_++ % kSlots] : nullptr;
  }
  // Consumer: the buffer from take() may be filled again.
  void give_back() {
    {
      std::lock_guard lock(mutex_);
      ++given_back_;
    }
    has_room_.notify_one();
  }

  // Either side: no more buffers are wanted or will come.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    has_room_.notify_all();
    has_buffer_.notify_all();
  }
  // Calls stop() when `token` gets a stop request (a std::jthread's, at its
  // destruction), for as long as the returned callback lives.
  auto stop_on(std::stop_token token) {
    return std::stop_callback(std::move(token), [this] { stop(); });
  }

  // Direct access to a buffer: the one the n-th acquire() returns is
  // [n % kSlots] (for a producer that works without a consumer, or one that
  // goes back to the buffers it published).
  T& operator[](std::size_t i) { return slots_[i]; }

 private:
  std::array<T, kSlots> slots_{};
  std::mutex mutex_;
  std::condition_variable has_room_;
  std::condition_variable has_buffer_;
  std::uint64_t filled_ = 0;      // buffers published
  std::uint64_t taken_ = 0;       // buffers handed to the consumer
  std::uint64_t given_back_ = 0;  // buffers given back
  bool finished_ = false;
  bool stopped_ = false;
};

}  // namespace xv
