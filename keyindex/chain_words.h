// The set of folded titles that stand in collision chains, so that an
// arriving entry is checked against its chain with one hash probe instead of
// a walk over the whole chain.
//
// Equal folded titles have equal digit strings, so they can only ever meet in
// the same chain: "an equal title is in my chain" is the same question as "an
// equal title is in any chain", and the set needs no chain number.
//
// Open addressing with linear probing; a slot holds the record number of an
// entry, the length of its title and the title's first bytes; only a longer
// title is read back from the trie's word arena to be compared.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/platform/aligned_buffer.h"
#include "keyindex/word_arena.h"

namespace xv::keyindex {

class ChainWords {
 public:
  // True when a title equal to `word` (whose hash is `hash`) is in the set;
  // `word_of(record)` gives the title of a stored record (read only for
  // titles longer than a slot's inline head).
  template <typename WordOf>
  bool contains(std::string_view word, std::uint32_t hash, const WordOf& word_of) const {
    if (capacity_ == 0) return false;
    const std::size_t head = std::min(word.size(), kHead);
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Entry& e = table_[i];
      if (e.record_plus_1 == 0) return false;
      if (e.length == word.size() && std::memcmp(e.head, word.data(), head) == 0 &&
          (word.size() <= kHead || word_of(e.record_plus_1 - 1) == word)) {
        return true;
      }
    }
  }

  // Adds `word`, the title of `record`. The caller adds each title at most
  // once (a second copy would be harmless to lookups).
  template <typename WordOf>
  void add(std::string_view word, std::uint32_t record, std::uint32_t hash, const WordOf& word_of) {
    if (2 * (size_ + 1) > capacity_) grow(word_of);
    std::size_t i = hash & mask_;
    while (table_[i].record_plus_1 != 0) i = (i + 1) & mask_;
    Entry& e = table_[i];
    e.record_plus_1 = record + 1;
    e.length = static_cast<std::uint8_t>(word.size());
    std::memset(e.head, 0, kHead);
    std::memcpy(e.head, word.data(), std::min(word.size(), kHead));
    ++size_;
  }

  void prefetch(std::uint32_t hash) const {
    if (capacity_ != 0) __builtin_prefetch(&table_[hash & mask_]);
  }

  void clear() {
    table_.reset();
    capacity_ = size_ = mask_ = 0;
  }

 private:
  static constexpr std::size_t kHead = 11;

  // 16 bytes: the record, the title's length (titles have at most 255 bytes)
  // and its first 11 bytes, so that most lookups never leave the table.
  struct Entry {
    std::uint32_t record_plus_1;  // 0: empty
    std::uint8_t length;
    char head[kHead];
  };

  template <typename WordOf>
  void grow(const WordOf& word_of) {
    const std::size_t capacity = capacity_ == 0 ? 1024 : 2 * capacity_;
    auto table = platform::AlignedArray<Entry>(capacity);  // zero-filled: all empty
    const std::size_t mask = capacity - 1;
    for (std::size_t j = 0; j < capacity_; ++j) {
      const Entry& e = table_[j];
      if (e.record_plus_1 == 0) continue;
      const std::uint32_t hash = e.length <= kHead ? word_hash({e.head, e.length})
                                                   : word_hash(word_of(e.record_plus_1 - 1));
      std::size_t i = hash & mask;
      while (table[i].record_plus_1 != 0) i = (i + 1) & mask;
      table[i] = e;
    }
    table_ = std::move(table);
    capacity_ = capacity;
    mask_ = mask;
  }

  platform::AlignedArray<Entry> table_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t mask_ = 0;
};

}  // namespace xv::keyindex
