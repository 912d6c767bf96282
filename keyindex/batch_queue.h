// Hands batches of titles from the thread that reads and stages the records
// to the thread that gathers them into the trie.
//
// A conversion has two stages that need no data from each other: reading
// and staging a record (file work, mostly), and folding its title into the
// trie's entries. The staging thread fills batches of titles (as staged:
// cut at a NUL byte and at 255 bytes) in record order and the gathering
// thread takes them in the same order, so the trie, the console text and
// the file come out exactly as if one thread did all the work record by
// record.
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

namespace xv::keyindex {

// The titles of up to kCapacity consecutive records.
class TitleBatch {
 public:
  static constexpr std::size_t kCapacity = 1024;

  TitleBatch()
      : bytes_(std::make_unique_for_overwrite<char[]>(kCapacity * format::kMaxTitleLength)) {}

  void clear(std::uint32_t first_record) {
    first_record_ = first_record;
    count_ = 0;
    used_ = 0;
    warnings.clear();
  }
  bool full() const { return count_ == kCapacity; }

  // Keeps a copy of the next record's title (at most kMaxTitleLength bytes).
  void add(std::string_view title) {
    std::memcpy(bytes_.get() + used_, title.data(), title.size());
    titles_[count_++] = std::string_view(bytes_.get() + used_, title.size());
    used_ += title.size();
  }

  std::uint32_t first_record() const { return first_record_; }

  // Bytes of the input read up to the end of the batch, for progress reports.
  std::uint64_t input_end = 0;
  std::size_t size() const { return count_; }
  const std::string_view* titles() const { return titles_.data(); }

  // Warnings about the batch's records, lines of text, printed by the
  // gathering thread before it gathers the batch, so that all console text
  // comes from one thread.
  std::string warnings;

 private:
  std::uint32_t first_record_ = 0;
  std::size_t count_ = 0;
  std::size_t used_ = 0;
  std::unique_ptr<char[]> bytes_;
  std::array<std::string_view, kCapacity> titles_{};
};

// A ring of a few batches, reused (buffer_ring.h): the staging thread
// fills them in record order, the gathering thread takes them in the same
// order. The producer ends the exchange with finish() after its last batch
// (or on an error), the consumer with stop() when it gives up early.
using BatchQueue = BufferRing<TitleBatch, 8>;

}  // namespace xv::keyindex
