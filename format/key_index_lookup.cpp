// find_exact() and find_prefix() of key_index_view.h: the phone's walk
// through the node table, over any bytes.
#include <string>
#include <vector>

#include "format/folding.h"
#include "format/key_index_view.h"

namespace xv::format {
namespace {

std::string slot_name(std::uint32_t node, unsigned slot) {
  return "slot " + std::to_string(slot) + " of node " + std::to_string(node);
}

class Search {
 public:
  Search(const KeyIndexView& view, Candidates& result, std::size_t limit, bool count_all = false)
      : view_(view), result_(result), limit_(limit), count_all_(count_all) {}

  void run(std::string_view digits, bool prefix) {
    prefix_ = prefix;
    if (view_.node_count() == 0) return;
    std::uint32_t node = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      const unsigned d = static_cast<unsigned char>(digits[i]);
      if (d < 1 || d > 8) return;
      auto slot = read(node, d);
      if (!slot || slot->kind == SlotKind::empty) return;
      if (slot->kind == SlotKind::leaf) {
        add_candidate(node, d, *slot, digits, prefix);
        return;
      }
      if (!enter(node, d, slot->payload)) return;
      node = slot->payload;
    }
    if (prefix) {
      subtree(node);
    } else {
      ending_here(node);
    }
  }

 private:
  std::optional<Slot> read(std::uint32_t node, unsigned s) {
    auto slot = view_.slot(node, s);
    if (!slot) damage(node, s, "node " + std::to_string(node) + " lies outside the node table");
    return slot;
  }

  // Follows a link from `from`; false (with the damage noted) when it
  // cannot be followed. An exact search walks one path of strictly rising
  // node numbers; a prefix search also refuses a node entered twice, so
  // that a damaged table cannot make it list a subtree more than once.
  bool enter(std::uint32_t from, unsigned s, std::uint32_t to) {
    if (to <= from || to >= view_.node_count()) {
      damage(from, s,
             slot_name(from, s) + " links to node " + std::to_string(to) +
                 ", which is not a higher node of the table");
      return false;
    }
    if (!prefix_) return true;  // a strictly rising path meets no node twice
    if (visited_.empty()) visited_.assign(view_.node_count(), false);
    if (visited_[to]) {
      damage(from, s, "node " + std::to_string(to) + " is linked more than once");
      return false;
    }
    visited_[to] = true;
    return true;
  }

  bool full() const { return result_.entries.size() >= limit_; }
  // Whether the walk goes on: not past the limit, unless it counts all.
  bool going() const { return !result_.more || count_all_; }

  std::optional<IndexRecord> resolve(std::uint32_t node, unsigned s, const Slot& slot) {
    auto record = view_.leaf_record(slot.payload);
    if (!record) damage(node, s, "the leaf in " + slot_name(node, s) + " names no index record");
    return record;
  }

  void add(std::uint32_t node, unsigned s, const Slot& slot) {
    if (full()) {
      if (going()) ++result_.total;
      result_.more = true;
      return;
    }
    ++result_.total;
    if (auto record = resolve(node, s, slot)) result_.entries.push_back(*record);
  }

  // Adds the leaf if its digit string matches `digits` (exactly, or as a prefix).
  void add_candidate(std::uint32_t node, unsigned s, const Slot& slot, std::string_view digits,
                     bool prefix) {
    auto record = resolve(node, s, slot);
    if (!record) return;
    auto own = title_digits(record->title);
    if (!own) return;
    const bool match = prefix ? own->starts_with(digits) : *own == digits;
    if (match) ++result_.total;
    if (match && limit_ > 0) result_.entries.push_back(*record);
    if (match && limit_ == 0) result_.more = true;
  }

  // The entries whose digit string ends at trie node `node`: its slot 0.
  void ending_here(std::uint32_t node) {
    auto end = read(node, 0);
    if (!end || end->kind == SlotKind::empty) return;
    if (end->kind == SlotKind::leaf) {
      add(node, 0, *end);
    } else if (enter(node, 0, end->payload)) {
      chain(end->payload);
    }
  }

  // The entries of the collision chain starting at collision node `node`.
  void chain(std::uint32_t node) {
    while (going()) {
      std::uint32_t next = 0;
      for (unsigned s = 0; s < kSlotsPerNode; ++s) {
        auto slot = read(node, s);
        if (!slot || slot->kind == SlotKind::empty) return;
        if (slot->kind == SlotKind::leaf) {
          add(node, s, *slot);
        } else if (s == 8) {
          if (!enter(node, s, slot->payload)) return;
          next = slot->payload;
        } else {
          damage(node, s, slot_name(node, s) + " of a collision chain holds a link");
          return;
        }
      }
      if (next == 0) return;
      node = next;
    }
  }

  // Every entry below trie node `root`, depth-first in slot order.
  void subtree(std::uint32_t root) {
    struct Item {
      bool leaf;
      std::uint32_t node;  // the trie node to expand, or the node holding the leaf
      unsigned slot;
      Slot value;
    };
    std::vector<Item> stack{{false, root, 0, {}}};
    while (!stack.empty() && going()) {
      const Item item = stack.back();
      stack.pop_back();
      if (item.leaf) {
        add(item.node, item.slot, item.value);
        continue;
      }
      const std::uint32_t node = item.node;
      ending_here(node);
      for (unsigned s = 8; s >= 1; --s) {
        auto slot = read(node, s);
        if (!slot || slot->kind == SlotKind::empty) continue;
        if (slot->kind == SlotKind::leaf) {
          stack.push_back({true, node, s, *slot});
        } else if (enter(node, s, slot->payload)) {
          stack.push_back({false, slot->payload, 0, {}});
        }
      }
    }
  }

  void damage(std::uint32_t node, unsigned s, std::string message) {
    result_.damage.push_back({view_.slot_offset(node, s), std::move(message)});
  }

  const KeyIndexView& view_;
  Candidates& result_;
  std::size_t limit_;
  bool count_all_;
  bool prefix_ = false;
  std::vector<bool> visited_;  // prefix search: one bit per node, made on the first link followed
};

}  // namespace

Candidates find_exact(const KeyIndexView& view, std::string_view digits) {
  Candidates result;
  Search(view, result, SIZE_MAX).run(digits, false);
  return result;
}

Candidates find_prefix(const KeyIndexView& view, std::string_view digits, std::size_t limit,
                       bool count_all) {
  Candidates result;
  Search(view, result, limit, count_all).run(digits, true);
  return result;
}

}  // namespace xv::format
