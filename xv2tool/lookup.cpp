#include "lookup.h"

#include <string>

#include "format/folding.h"
#include "trie_shape.h"

namespace xv::xv2tool {

namespace {

std::string slot_name(std::uint32_t node, unsigned slot) {
  return "slot " + std::to_string(slot) + " of node " + std::to_string(node);
}

class Search {
 public:
  // An exact search walks one path of strictly rising node numbers and
  // cannot meet a node twice; a prefix search remembers the nodes it entered.
  Search(const KeyIndexReader& reader, LookupResult& result, bool prefix)
      : reader_(reader), result_(result), visited_(prefix ? reader.node_count() : 0, false) {}

  std::optional<Slot> read(std::uint32_t node, unsigned s) {
    auto slot = reader_.slot(node, s);
    if (!slot) damage(node, s, "node " + std::to_string(node) + " lies outside the node table");
    return slot;
  }

  // Follows a link from `from`; false (with the damage noted) when it cannot be followed.
  bool enter(std::uint32_t from, unsigned s, std::uint32_t to) {
    if (!followable(reader_, from, to)) {
      damage(from, s, slot_name(from, s) + " links to node " + std::to_string(to) +
                          ", which is not a higher node of the table");
      return false;
    }
    if (!visited_.empty() && visited_[to]) {
      damage(from, s, "node " + std::to_string(to) + " is linked more than once");
      return false;
    }
    if (!visited_.empty()) visited_[to] = true;
    return true;
  }

  std::optional<IndexRecord> resolve(std::uint32_t node, unsigned s, const Slot& slot) {
    auto record = reader_.leaf_record(slot.payload);
    if (!record) {
      damage(node, s, "the leaf in " + slot_name(node, s) + " names no index record");
    }
    return record;
  }

  void add(std::uint32_t node, unsigned s, const Slot& slot) {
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
    if (match) result_.entries.push_back(*record);
  }

  // The entries of the collision chain starting at collision node `node`.
  void chain(std::uint32_t node) {
    while (true) {
      std::uint32_t next = 0;
      for (unsigned s = 0; s < 9; ++s) {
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
    while (!stack.empty()) {
      const Item item = stack.back();
      stack.pop_back();
      if (item.leaf) {
        add(item.node, item.slot, item.value);
        continue;
      }
      const std::uint32_t node = item.node;
      if (auto end = read(node, 0)) {
        if (end->kind == SlotKind::leaf) {
          add(node, 0, *end);
        } else if (end->kind == SlotKind::link && enter(node, 0, end->payload)) {
          chain(end->payload);
        }
      }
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

  void run(std::string_view digits, bool prefix) {
    if (reader_.node_count() == 0) return;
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
      return;
    }
    auto end = read(node, 0);
    if (!end || end->kind == SlotKind::empty) return;
    if (end->kind == SlotKind::leaf) {
      add(node, 0, *end);
    } else if (enter(node, 0, end->payload)) {
      chain(end->payload);
    }
  }

 private:
  void damage(std::uint32_t node, unsigned s, std::string message) {
    result_.damage.push_back({reader_.slot_offset(node, s), std::move(message)});
  }

  const KeyIndexReader& reader_;
  LookupResult& result_;
  std::vector<bool> visited_;
};

}  // namespace

std::optional<std::string> title_digits(std::string_view title) {
  return format::key_digits(format::folded(title));
}

LookupResult find_exact(const KeyIndexReader& reader, std::string_view digits) {
  LookupResult result;
  Search(reader, result, false).run(digits, false);
  return result;
}

LookupResult find_prefix(const KeyIndexReader& reader, std::string_view digits) {
  LookupResult result;
  Search(reader, result, true).run(digits, true);
  return result;
}

}  // namespace xv::xv2tool
