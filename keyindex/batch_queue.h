// Hands batches of folded titles from the thread that reads and stages the
// records to the thread that indexes them.
//
// A conversion has two stages that need no data from each other: reading,
// staging and folding a record (file work, mostly), and inserting the folded
// title into the key trie (memory latency, mostly). The staging thread fills
// batches of folded titles in record order and the indexing thread takes them
// in the same order, so the trie, the console text and the file come out
// exactly as if one thread did all the work record by record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/buffer_ring.h"
#include "format/key_index.h"
#include "keyindex/trie_slot.h"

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

// A ring of a few batches, reused (buffer_ring.h): the staging thread
// fills them in record order, the indexing thread takes them in the same
// order. The producer ends the exchange with finish() after its last batch
// (or on an error), the consumer with stop() when it gives up early.
using BatchQueue = BufferRing<FoldedBatch, 8>;

}  // namespace xv::keyindex
