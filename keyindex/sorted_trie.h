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
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "common/byte_order.h"
#include "common/platform/aligned_buffer.h"
#include "format/key_index.h"
#include "keyindex/chunked_vector.h"
#include "keyindex/trie_slot.h"
#include "keyindex/word_arena.h"

namespace xv::keyindex {

class SortedTrie {
 public:
  SortedTrie();
  ~SortedTrie();
  SortedTrie(const SortedTrie&) = delete;
  SortedTrie& operator=(const SortedTrie&) = delete;

  // Adds the next record (records come in order 0, 1, 2, ...) by its title as
  // stored: it is folded here (a folded title folds to itself). Returns false
  // when memory for the folded title cannot be had (4 GiB of titles).
  bool add_title(std::string_view title);

  std::uint32_t record_count() const { return records_; }

  // Builds the trie of the records added so far; `counted`, when given, is
  // told the number of nodes as soon as it is known, before the nodes are
  // numbered. Throws std::bad_alloc when memory runs out.
  void build(const std::function<void(std::uint32_t nodes)>& counted = {});

  // After build():
  std::uint32_t node_count() const { return node_count_; }
  // The slots of node `n` (0 is the root), in KeyTrie's form: 0 empty,
  // node_slot(child), entry_slot(record). The first call makes a table of 4
  // bytes a node (one thread at a time; the writer uses encode_nodes()).
  std::array<Slot, 9> node(std::uint32_t n) const;
  // Writes the node table: node n's 27 bytes at table + 27n, an entry's slot
  // holding leaf_value(leaf(record)). The nodes are read in the order the
  // sweeps made them and written where their numbers put them.
  template <typename Leaf>
  void encode_nodes(unsigned char* table, const Leaf& leaf) const {
    for (const Part& part : parts_) {
      for (std::uint32_t t = part.first_node; t < part.slots.size(); ++t) {
        unsigned char* p = table + format::kNodeSize * part.number[t];
        for (const Slot s : part.slots[t]) {
          put_le24(p, s == 0                ? 0
                      : slot_holds_entry(s) ? format::leaf_value(leaf(slot_index(s)))
                                            : format::link_value(number_of(part, s)));
          p += format::kSlotSize;
        }
      }
    }
  }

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

  // The sorted entries are swept in two parts, side by side, each the
  // subtrees of the root below a range of first digits. The root is the
  // first part's node 0; the second part's node 0 stands in for it, and its
  // slots move to the root once both are done (links marked kSecondPart).
  struct Part {
    Entry* begin = nullptr;
    Entry* end = nullptr;
    // By the order the sweep made them, in blocks small enough for a small
    // dictionary.
    ChunkedVector<std::array<Slot, 9>, 16384> slots;
    ChunkedVector<std::uint32_t, 16384> made_by;  // the record that made each
    std::vector<NewLevel> new_levels;
    std::unique_ptr<std::uint32_t[]> number;  // sweep order -> final number
    std::uint32_t first_node = 0;             // 1 in the second part: no root
  };
  static constexpr Slot kSecondPart = 0x80000000u;

  std::uint32_t number_of(const Part& part, Slot link) const {
    const Part& to = (link & kSecondPart) != 0 ? parts_[1] : part;
    return to.number[slot_index(link & ~kSecondPart)];
  }

  void add_entry(std::uint64_t key, WordArena::Ref ref);
  void split_entries();
  void build_part(Part& part, std::size_t first_digit, std::size_t last_digit);
  void sort_part(Part& part, std::size_t first_digit, std::size_t last_digit);
  void sort_long_runs(Entry* begin, Entry* end) const;
  std::uint32_t length(const Entry& e) const;
  std::uint8_t digit(const Entry& e, std::uint32_t p) const;
  std::uint32_t common_prefix(const Entry& a, const Entry& b) const;
  void sweep(Part& part) const;
  void number_nodes();

  WordArena words_;
  std::uint32_t records_ = 0;
  // The entries as added, by first key digit (0: the empty digit string).
  // Blocks of 256 KiB: nine groups must not take a huge page each.
  using Group = ChunkedVector<Entry, 16384>;
  std::array<Group, 9> gathered_;
  std::size_t split_digit_ = 8;     // the first part takes the first digits up to this one
  platform::AlignedBuffer sorted_;  // the entries in digit-string order
  std::array<Part, 2> parts_;
  std::vector<NewLevel> new_levels_;

  std::uint32_t node_count_ = 0;
  // Final number -> node (kSecondPart | node), for node() only.
  mutable std::unique_ptr<std::uint32_t[]> sweep_of_;
  std::unique_ptr<std::uint32_t[]> nodes_after_;  // per record
};

}  // namespace xv::keyindex
