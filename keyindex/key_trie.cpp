#include "key_trie.h"

#include "folding.h"

namespace xv::keyindex {

void KeyTrie::clear() {
  nodes_.clear();
  word_ref_.clear();
  words_.clear();
}

std::uint32_t KeyTrie::make_node() { return static_cast<std::uint32_t>(nodes_.emplace_back()); }

void KeyTrie::announce_collision_level(std::uint32_t record) {
  if (console_ == nullptr) return;
  const std::string_view w = word(record);
  std::fputs("Add next collision level ", console_);
  std::fwrite(w.data(), 1, w.size(), console_);
  std::fputc('\n', console_);
}

std::optional<Placement> KeyTrie::insert_entry(std::string_view word, std::uint32_t record) {
  if (nodes_.empty()) make_node();  // the root, node 0
  word_ref_.push_back(0);
  if (!has_key_digits(word)) return Placement::no_key_digits;
  if (!words_.add(word, word_ref_[record])) return std::nullopt;
  const Slot arriving = entry_slot(record);

  std::uint32_t node = 0;
  for (std::size_t p = 0;; ++p) {
    const std::uint8_t digit = digit_at(word, p);
    Slot& slot = nodes_[node].slots[digit];
    if (slot == 0) {
      slot = arriving;
      return Placement::indexed;
    }
    if (!slot_holds_entry(slot)) {
      if (digit == 0) {
        const Placement placement = insert_collision(slot_index(slot), record);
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
      nodes_[child].slots[0] = resident;
      nodes_[child].slots[1] = arriving;
      return Placement::indexed;
    }
    nodes_[child].slots[digit_at(this->word(slot_index(resident)), p + 1)] = resident;
    node = child;
  }
}

Placement KeyTrie::insert_collision(std::uint32_t node, std::uint32_t record) {
  for (;;) {
    bool next_level = false;
    for (std::size_t i = 0; i < 9; ++i) {
      const Slot s = nodes_[node].slots[i];
      if (s == 0) {
        nodes_[node].slots[i] = entry_slot(record);
        return Placement::indexed;
      }
      if (!slot_holds_entry(s)) {  // slot 8 links the next collision level
        node = slot_index(s);
        next_level = true;
        break;
      }
      if (same_word(slot_index(s), record)) return Placement::duplicate;
    }
    if (next_level) continue;
    // Full: open the next level with the slot-8 entry in its slot 0.
    const std::uint32_t level = make_node();
    nodes_[level].slots[0] = nodes_[node].slots[8];
    nodes_[node].slots[8] = node_slot(level);
    announce_collision_level(record);
    node = level;
  }
}

}  // namespace xv::keyindex
