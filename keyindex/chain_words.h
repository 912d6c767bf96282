// The set of folded titles that stand in collision chains, so that an
// arriving entry is checked against its chain with one hash probe instead of
// a walk over the whole chain.
//
// Equal folded titles have equal digit strings, so they can only ever meet in
// the same chain: "an equal title is in my chain" is the same question as "an
// equal title is in any chain", and the set needs no chain number.
//
// Open addressing with linear probing; a slot holds the record number of an
// entry (its title lives in the trie's word arena) and the title's 32-bit
// hash, which is compared first and used again when the table grows.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace xv::keyindex {

inline std::uint32_t word_hash(std::string_view word) {
  constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = word.size() * k;
  const char* p = word.data();
  std::size_t n = word.size();
  for (; n >= 8; n -= 8, p += 8) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    h = (h ^ v) * k;
    h ^= h >> 29;
  }
  if (n > 0) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, n);
    h = (h ^ v) * k;
  }
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  return static_cast<std::uint32_t>(h);
}

class ChainWords {
 public:
  // True when a title equal to `word` (whose hash is `hash`) is in the set;
  // `word_of(record)` gives the title of a stored record.
  template <typename WordOf>
  bool contains(std::string_view word, std::uint32_t hash, const WordOf& word_of) const {
    if (capacity_ == 0) return false;
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Entry& e = table_[i];
      if (e.record_plus_1 == 0) return false;
      if (e.hash == hash && word_of(e.record_plus_1 - 1) == word) return true;
    }
  }

  // Adds the title of `record`. The caller adds each title at most once
  // (or accepts a second copy: lookups are unaffected).
  void add(std::uint32_t record, std::uint32_t hash) {
    if (2 * (size_ + 1) > capacity_) grow();
    std::size_t i = hash & mask_;
    while (table_[i].record_plus_1 != 0) i = (i + 1) & mask_;
    table_[i] = {record + 1, hash};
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
  struct Entry {
    std::uint32_t record_plus_1;  // 0: empty
    std::uint32_t hash;
  };

  void grow() {
    const std::size_t capacity = capacity_ == 0 ? 1024 : 2 * capacity_;
    auto table = std::make_unique<Entry[]>(capacity);
    const std::size_t mask = capacity - 1;
    for (std::size_t j = 0; j < capacity_; ++j) {
      const Entry& e = table_[j];
      if (e.record_plus_1 == 0) continue;
      std::size_t i = e.hash & mask;
      while (table[i].record_plus_1 != 0) i = (i + 1) & mask;
      table[i] = e;
    }
    table_ = std::move(table);
    capacity_ = capacity;
    mask_ = mask;
  }

  std::unique_ptr<Entry[]> table_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t mask_ = 0;
};

}  // namespace xv::keyindex
