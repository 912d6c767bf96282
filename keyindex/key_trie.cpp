#include "keyindex/key_trie.h"

#include <algorithm>
#include <string>

#include "common/cp1250.h"
#include "format/folding.h"

namespace xv::keyindex {

void KeyTrie::clear() {
  nodes_.clear();
  word_ref_.clear();
  head_digits_.clear();
  words_.clear();
  chain_words_.clear();
}

std::uint32_t KeyTrie::make_node() { return static_cast<std::uint32_t>(nodes_.emplace_back()); }

void announce_collision_level(std::FILE* console, std::string_view word, bool utf8) {
  std::string converted;
  if (utf8) {
    cp1250_to_utf8(word, converted);
    word = converted;
  }
  std::fputs("Add next collision level ", console);
  std::fwrite(word.data(), 1, word.size(), console);
  std::fputc('\n', console);
}

void KeyTrie::announce_collision_level(std::uint32_t record) {
  if (console_ != nullptr)
    xv::keyindex::announce_collision_level(console_, word(record), utf8_titles_);
}

void KeyTrie::prefetch_paths(const KeyedWord* words, std::size_t count) const {
  if (nodes_.empty()) return;
  count = std::min(count, kPrefetchBatch);
  std::uint32_t node[kPrefetchBatch];
  std::uint8_t depth[kPrefetchBatch];
  std::size_t active[kPrefetchBatch];
  std::size_t n = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!words[i].has_key_digits()) continue;
    node[i] = 0;
    depth[i] = 0;
    active[n++] = i;
  }
  while (n > 0) {
    std::size_t still = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t i = active[k];
      const KeyedWord& w = words[i];
      const std::uint8_t digit = w.digit(depth[i]);
      const Slot s = nodes_[node[i]].slots[digit];
      if (s == 0) continue;
      if (slot_holds_entry(s)) {
        // A resident to push down: its next key digit will be read.
        if (digit != 0) __builtin_prefetch(&head_digits_[slot_index(s)]);
        continue;
      }
      if (digit == 0) {  // a collision chain: its set and its first node
        chain_words_.prefetch(word_hash(w.word));
        __builtin_prefetch(&nodes_[slot_index(s)]);
        continue;
      }
      node[i] = slot_index(s);
      __builtin_prefetch(&nodes_[node[i]]);
      ++depth[i];
      active[still++] = i;
    }
    n = still;
  }
}

std::optional<Placement> KeyTrie::insert_entry(const KeyedWord& keyed, std::uint32_t record) {
  if (nodes_.empty()) make_node();  // the root, node 0
  word_ref_.push_back(0);
  if (!keyed.has_key_digits()) {
    head_digits_.push_back(0);
    return Placement::no_key_digits;
  }
  head_digits_.push_back(keyed.head);
  const std::string_view word = keyed.word;
  if (!words_.add(word, word_ref_[record])) return std::nullopt;
  const Slot arriving = entry_slot(record);

  std::uint32_t node = 0;
  for (std::size_t p = 0;; ++p) {
    const std::uint8_t digit = keyed.digit(p);
    Slot& slot = nodes_[node].slots[digit];
    if (slot == 0) {
      slot = arriving;
      return Placement::indexed;
    }
    if (!slot_holds_entry(slot)) {
      if (digit == 0) {
        const Placement placement = insert_collision(slot_index(slot), word, record);
        if (placement == Placement::duplicate) words_.remove_last();
        return placement;
      }
      node = slot_index(slot);
      continue;
    }
    // A resident entry: push it down into a new node in its place.
    const Slot resident = slot;
    const std::uint32_t child = make_node();
    nodes_[node].slots[digit] = node_slot(child);  // `slot` may dangle after make_node()
    if (digit == 0) {
      // Both digit strings end here: a collision node; the first two entries
      // of a chain are not compared.
      KeyNode& chain = nodes_[child];
      chain.slots[0] = resident;
      chain.slots[1] = arriving;
      chain.chain_tail = child;  // its titles join chain_words_ at the third arrival
      return Placement::indexed;
    }
    nodes_[child].slots[resident_digit(slot_index(resident), p + 1)] = resident;
    node = child;
  }
}

// `chain` is the first node of the chain. The chain's titles are all in
// chain_words_, so "equal to an entry of the chain" is one lookup; the new
// entry goes into the first empty slot of the last level, exactly where a walk
// over the chain would have put it.
Placement KeyTrie::insert_collision(std::uint32_t chain, std::string_view word,
                                    std::uint32_t record) {
  const auto word_of = [this](std::uint32_t r) { return this->word(r); };
  KeyNode& head = nodes_[chain];
  if ((head.chain_tail & kChainInSet) == 0) {
    // The first comparison in this chain: until now it held its first two
    // entries, in slots 0 and 1 of its first node, never compared with each
    // other; their titles join the set now.
    for (const Slot s : {head.slots[0], head.slots[1]}) {
      const std::string_view w = this->word(slot_index(s));
      const std::uint32_t h = word_hash(w);
      if (!chain_words_.contains(w, h, word_of)) chain_words_.add(w, slot_index(s), h, word_of);
    }
    head.chain_tail |= kChainInSet;
  }
  const std::uint32_t hash = word_hash(word);
  if (chain_words_.contains(word, hash, word_of)) return Placement::duplicate;
  const std::uint32_t tail = head.chain_tail & ~kChainInSet;
  // The last level's slot 8 holds an entry until the level is full, never a link.
  for (Slot& slot : nodes_[tail].slots) {
    if (slot == 0) {
      slot = entry_slot(record);
      chain_words_.add(word, record, hash, word_of);
      return Placement::indexed;
    }
  }
  // Full: open the next level with the slot-8 entry in its slot 0.
  const std::uint32_t level = make_node();
  nodes_[level].slots[0] = nodes_[tail].slots[8];
  nodes_[level].slots[1] = entry_slot(record);
  nodes_[tail].slots[8] = node_slot(level);
  nodes_[chain].chain_tail = level | kChainInSet;
  chain_words_.add(word, record, hash, word_of);
  announce_collision_level(record);
  return Placement::indexed;
}

}  // namespace xv::keyindex
