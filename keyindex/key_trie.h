// The key trie: an index from digit strings (see folding.h) to entries.
//
// Every node has nine slots: slot 0 stands for "the digit string ends here",
// slots 1..8 for the next key digit. An entry sits in the first empty slot on
// its path and is pushed down one level whenever another entry arrives
// through the same slot, for as long as their digit strings go on together.
// Entries with the same digit string meet in slot 0 at the end of their path,
// in a collision node of nine slots; a full collision node moves its slot-8
// entry into a new collision node that it links from slot 8. The first two
// entries of a chain are never compared; from the third on, an entry whose
// folded title equals one already in the chain is dropped.
//
// Nodes are numbered in creation order; node 0 is the root and every link
// points to a higher number, so the nodes can be written in one pass.
//
// The conversions build the same trie at once from the sorted digit strings
// (sorted_trie.h); this record-by-record form is the reference the tests
// check that build against, node for node.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "format/folding.h"
#include "keyindex/chain_words.h"
#include "keyindex/chunked_vector.h"
#include "keyindex/trie_slot.h"
#include "keyindex/word_arena.h"

namespace xv::keyindex {

inline constexpr std::uint32_t kChainInSet = 0x80000000u;

struct KeyNode {
  std::array<Slot, 9> slots{};
  // In the first node of a collision chain: the chain's last level (the
  // node itself while the chain has one level), with kChainInSet once the
  // chain's titles are in the trie's chain set. Not part of the file.
  std::uint32_t chain_tail = 0;
};

// A folded title with the digits a trie walk reads most: the first
// kHeadDigits key digits, 4 bits each from the low end, 0 where the title
// ends; kNoKeyDigits when a byte of the title stands in no key group. Made
// once per title, possibly on another thread than the one that inserts it.
struct KeyedWord {
  static constexpr std::size_t kHeadDigits = 16;
  static constexpr std::uint64_t kNoKeyDigits = ~std::uint64_t{0};

  std::string_view word;
  std::uint64_t head = 0;

  static KeyedWord of(std::string_view word) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
      const std::uint64_t d = format::KEY_DIGIT[static_cast<unsigned char>(word[i])];
      if (d == 0) return {word, kNoKeyDigits};
      if (i < kHeadDigits) head |= d << (4 * i);
    }
    return {word, head};
  }

  bool has_key_digits() const { return head != kNoKeyDigits; }
  // The key digit at position p, 0 where the word ends (digit_at()).
  std::uint8_t digit(std::size_t p) const {
    return p < kHeadDigits ? static_cast<std::uint8_t>((head >> (4 * p)) & 15)
                           : format::digit_at(word, p);
  }
};

// What became of an inserted entry.
enum class Placement {
  indexed,        // a slot holds it
  no_key_digits,  // its folded title has a byte outside every key group
  duplicate,      // dropped: its folded title is already in its collision chain
};

class KeyTrie {
 public:
  // Receives "Add next collision level" events; may be null. The title in
  // them is the folded title's Windows-1250 bytes, or, with `utf8_titles`
  // (a terminal that shows UTF-8), that title in UTF-8.
  explicit KeyTrie(std::FILE* console = nullptr, bool utf8_titles = false)
      : console_(console), utf8_titles_(utf8_titles) {}

  // Starts a new conversion: no root, no nodes, no entries.
  void clear();

  // Inserts the entry of `record` (records arrive in order 0, 1, 2, ...) with
  // its folded title `word`. The first call makes the root, node 0, even for
  // a word without key digits.
  // Returns std::nullopt when memory for the word cannot be had (4 GiB of
  // folded titles).
  std::optional<Placement> insert_entry(const KeyedWord& word, std::uint32_t record);
  std::optional<Placement> insert_entry(std::string_view word, std::uint32_t record) {
    return insert_entry(KeyedWord::of(word), record);
  }

  // Walks the paths of up to kPrefetchBatch words side by side without
  // changing anything, prefetching the nodes, chain sets and resident titles
  // that inserting them will read, so that the insert_entry() calls that
  // follow wait for memory once per batch level instead of once per node.
  // Words without key digits are passed over. Purely a speed hint.
  static constexpr std::size_t kPrefetchBatch = 16;
  void prefetch_paths(const KeyedWord* words, std::size_t count) const;

  std::size_t node_count() const { return nodes_.size(); }
  const KeyNode& node(std::size_t n) const { return nodes_[n]; }
  ChunkedVector<KeyNode>& nodes() { return nodes_; }

  // The folded title of an indexed entry.
  std::string_view word(std::uint32_t record) const { return words_.get(word_ref_[record]); }

 private:
  std::uint32_t make_node();
  Placement insert_collision(std::uint32_t chain, std::string_view word, std::uint32_t record);
  void announce_collision_level(std::uint32_t record);

  std::FILE* console_;
  bool utf8_titles_;
  ChunkedVector<KeyNode> nodes_;
  // word_ref_[r]: where the folded title of record r is stored (indexed
  // entries only; the words of other entries are not kept).
  ChunkedVector<WordArena::Ref> word_ref_;
  // head_digits_[r]: KeyedWord::head of record r's folded title (0 for a
  // title without key digits). A push-down reads the resident's next digit
  // here: one load whose address the slot gives, where the title itself is
  // two dependent loads away.
  static constexpr std::size_t kHeadDigits = KeyedWord::kHeadDigits;
  ChunkedVector<std::uint64_t> head_digits_;
  std::uint8_t resident_digit(std::uint32_t record, std::size_t p) const {
    return p < kHeadDigits ? static_cast<std::uint8_t>((head_digits_[record] >> (4 * p)) & 15)
                           : format::digit_at(word(record), p);
  }
  WordArena words_;
  // The titles of all entries in collision chains.
  ChainWords chain_words_;
};

}  // namespace xv::keyindex
