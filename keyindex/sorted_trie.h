// The key trie of a whole dictionary, built at once from its entries' digit
// strings in sorted order instead of by inserting the entries one by one.
//
// The result is the trie KeyTrie (key_trie.h) makes of the same records,
// node for node and slot for slot, in the same numbering, with what KeyTrie
// shows along the way: the node count after each record and the records that
// open a further collision level. It follows from these facts about the
// record-by-record trie:
//   - a trie node stands for a digit prefix that at least two indexed entries
//     share, and it is made when the second of them (in record order)
//     arrives, together with the nodes below it on that entry's path, top
//     down;
//   - an entry sits at the deepest trie node of its digit string: in slot 0
//     when its digit string ends there, else in the slot of its next digit;
//   - entries with one digit string form a chain in record order: the first
//     two stay, a later one is dropped when its folded title equals an
//     earlier one's; the first level is made by the second entry, level j > 1
//     by the kept entry 8j - 7 (counting from 0), which moves kept entry
//     8j - 8 from the level before into its slot 0;
//   - dropped entries never make a node: two entries of their chain come
//     before them.
// Sorting the digit strings (stable, so that equal ones keep record order)
// lays every node's entries side by side; one pass over them with a stack of
// the open nodes makes each node, with the second-lowest record number below
// it as the record that made it. Numbering the nodes by that record (and by
// depth among the nodes one record makes) gives KeyTrie's numbers.
//
// Memory: 16 bytes a record with key digits while they are gathered and 32
// during the sort, the folded titles, and 48 bytes a node.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "keyindex/chunked_vector.h"
#include "keyindex/key_trie.h"
#include "keyindex/word_arena.h"

namespace xv::keyindex {

class SortedTrie {
 public:
  SortedTrie();
  ~SortedTrie();
  SortedTrie(const SortedTrie&) = delete;
  SortedTrie& operator=(const SortedTrie&) = delete;

  // Adds the next record (records come in order 0, 1, 2, ...) by its title as
  // stored: it is folded here. Returns false when memory for the folded title
  // cannot be had (4 GiB of titles).
  bool add_title(std::string_view title);
  // The same, by its folded title.
  bool add_folded(std::string_view word);

  std::uint32_t record_count() const { return records_; }

  // Builds the trie of the records added so far. Throws std::bad_alloc when
  // memory runs out.
  void build();

  // After build():
  std::uint32_t node_count() const { return node_count_; }
  // The slots of node `n` (0 is the root), in KeyTrie's form: 0 empty,
  // node_slot(child), entry_slot(record).
  std::array<Slot, 9> node(std::uint32_t n) const;
  // The number of nodes once record `record` has been added (the root counts
  // from record 0 on).
  std::uint32_t nodes_after(std::uint32_t record) const { return nodes_after_[record]; }
  // The records whose entry opened a collision level beyond a chain's first,
  // in record order, with their folded titles.
  struct NewLevel {
    std::uint32_t record;
    WordArena::Ref word;
  };
  const std::vector<NewLevel>& new_levels() const { return new_levels_; }
  std::string_view word(WordArena::Ref ref) const { return words_.get(ref); }

  // Gives back the memory of the nodes (node() may not be called after).
  void release_nodes();

 private:
  // One record with key digits: its first 16 key digits as a number whose
  // most significant 4 bits are the first digit (0 where the digit string has
  // ended), so that numeric order is digit-string order, shorter first.
  struct Entry {
    std::uint64_t key;
    std::uint32_t record;
    WordArena::Ref word;
  };
  static constexpr int kKeyDigits = 16;

  bool add_word(std::uint64_t head, WordArena::Ref ref);
  void sort_entries();
  void sort_long_runs();
  std::uint32_t length(const Entry& e) const;
  std::uint8_t digit(const Entry& e, std::uint32_t p) const;
  std::uint32_t common_prefix(const Entry& a, const Entry& b) const;
  void sweep();
  void number_nodes();

  WordArena words_;
  std::uint32_t records_ = 0;
  ChunkedVector<Entry> gathered_;
  std::array<std::array<std::uint32_t, 256>, 8> histogram_{};
  std::unique_ptr<Entry[]> sorted_;  // the entries in digit-string order
  std::size_t entry_count_ = 0;

  // Nodes by the number the sweep gave them (in the order it opened them).
  ChunkedVector<std::array<Slot, 9>> slots_;
  ChunkedVector<std::uint32_t> made_by_;  // the record that made each
  std::vector<NewLevel> new_levels_;

  std::uint32_t node_count_ = 0;
  std::unique_ptr<std::uint32_t[]> number_;       // sweep number -> final number
  std::unique_ptr<std::uint32_t[]> sweep_of_;     // final number -> sweep number
  std::unique_ptr<std::uint32_t[]> nodes_after_;  // per record
};

}  // namespace xv::keyindex
