// Hands batches of folded titles from the thread that reads and stages the
// records to the thread that indexes them.
//
// A conversion has two stages that need no data from each other: reading,
// staging and folding a record (file work, mostly), and inserting the folded
// title into the key trie (memory latency, mostly). The staging thread fills
// batches of folded titles in record order and the indexing thread takes them
// in the same order, so the trie, the console text and the file come out
// exactly as if one thread did all the work record by record.
//
// The queue is a ring of a few batches, reused: a single producer and a
// single consumer, a mutex and two condition variables. Either side can end
// the exchange: the producer with finish() after its last batch (or on an
// error), the consumer with stop() when it gives up early.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "format/key_index.h"
#include "key_trie.h"

namespace xv::keyindex {

// The folded titles of up to kCapacity consecutive records, with their head
// digits (KeyedWord), so that the indexing thread finds them made.
class FoldedBatch {
 public:
  static constexpr std::size_t kCapacity = 1024;

  FoldedBatch()
      : bytes_(std::make_unique_for_overwrite<char[]>(kCapacity * format::kMaxTitleLength)) {}

  void clear(std::uint32_t first_record) {
    first_record_ = first_record;
    count_ = 0;
    used_ = 0;
    warnings.clear();
  }
  bool full() const { return count_ == kCapacity; }

  // Room for the title of the next record (at most kMaxTitleLength bytes);
  // the caller folds it there and commits the folded length with add().
  char* next_title() { return bytes_.get() + used_; }
  void add(std::size_t folded_length) {
    words_[count_++] = KeyedWord::of(std::string_view(bytes_.get() + used_, folded_length));
    used_ += folded_length;
  }

  std::uint32_t first_record() const { return first_record_; }

  // Bytes of the input read up to the end of the batch, for progress reports.
  std::uint64_t input_end = 0;
  std::size_t size() const { return count_; }
  const KeyedWord* words() const { return words_.data(); }

  // Warnings about the batch's records, lines of text, printed by the
  // indexing thread before it indexes the batch, so that all console text
  // comes from one thread.
  std::string warnings;

 private:
  std::uint32_t first_record_ = 0;
  std::size_t count_ = 0;
  std::size_t used_ = 0;
  std::unique_ptr<char[]> bytes_;
  std::array<KeyedWord, kCapacity> words_{};
};

class BatchQueue {
 public:
  static constexpr std::size_t kSlots = 8;

  // Producer: an empty batch to fill, waiting while all are in use; nullptr
  // once the consumer has stopped.
  FoldedBatch* acquire() {
    std::unique_lock lock(mutex_);
    has_room_.wait(lock, [&] { return stopped_ || filled_ - taken_back_ < kSlots; });
    return stopped_ ? nullptr : &ring_[filled_ % kSlots];
  }
  // Producer: the batch from acquire() is filled.
  void publish() {
    {
      std::lock_guard lock(mutex_);
      ++filled_;
    }
    has_batch_.notify_one();
  }
  // Producer: no more batches will come.
  void finish() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    has_batch_.notify_one();
  }

  // Consumer: the next filled batch, waiting for it; nullptr after the last.
  FoldedBatch* take() {
    std::unique_lock lock(mutex_);
    has_batch_.wait(lock, [&] { return finished_ || taken_ < filled_; });
    return taken_ < filled_ ? &ring_[taken_++ % kSlots] : nullptr;
  }
  // Consumer: the batch from take() may be reused.
  void give_back() {
    {
      std::lock_guard lock(mutex_);
      ++taken_back_;
    }
    has_room_.notify_one();
  }
  // Consumer: no more batches are wanted; the producer's acquire() returns nullptr.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    has_room_.notify_one();
  }

 private:
  std::array<FoldedBatch, kSlots> ring_;
  std::mutex mutex_;
  std::condition_variable has_room_;
  std::condition_variable has_batch_;
  std::uint64_t filled_ = 0;      // batches published
  std::uint64_t taken_ = 0;       // batches handed to the consumer
  std::uint64_t taken_back_ = 0;  // batches given back
  bool finished_ = false;
  bool stopped_ = false;
};

}  // namespace xv::keyindex
