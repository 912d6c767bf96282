// KeyLists and diff_key_lists() of key_list_diff.h. The walk keeps the rules
// of find_exact() (key_index_lookup.cpp): a leaf in slot d of a trie node is
// the one entry below it and is listed under its own digit string only if
// that string runs through this slot; slot 0 is a leaf or a collision chain
// listed slot by slot; a link is followed only to a higher node of the table,
// and only once.
#include "format/key_list_diff.h"

#include "format/folding.h"

namespace xv::format {
namespace {

std::string slot_name(std::uint32_t node, unsigned slot) {
  return "slot " + std::to_string(slot) + " of node " + std::to_string(node);
}

}  // namespace

KeyLists::KeyLists(const KeyIndexView& view) : view_(view), entered_(view.node_count(), false) {
  if (view_.node_count() > 0) stack_.push_back({0, 0});
}

void KeyLists::note(std::uint32_t node, unsigned slot, std::string message) {
  damage_.push_back({view_.slot_offset(node, slot), std::move(message)});
}

bool KeyLists::follow(std::uint32_t from, unsigned slot, std::uint32_t to) {
  if (to <= from || to >= view_.node_count()) {
    note(from, slot,
         slot_name(from, slot) + " links to node " + std::to_string(to) +
             ", which is not a higher node of the table");
    return false;
  }
  if (entered_[to]) {
    note(from, slot, "node " + std::to_string(to) + " is linked more than once");
    return false;
  }
  entered_[to] = true;
  return true;
}

std::optional<IndexRecord> KeyLists::leaf(std::uint32_t node, unsigned slot, std::uint32_t value) {
  std::optional<IndexRecord> record = view_.leaf_record(value);
  if (!record) note(node, slot, "the leaf in " + slot_name(node, slot) + " names no index record");
  return record;
}

// The entries whose digit string ends at trie node `node`: its slot 0, a
// leaf or the collision chain it links to.
void KeyLists::ending_here(std::uint32_t node) {
  const std::optional<Slot> end = view_.slot(node, 0);
  if (!end || end->kind == SlotKind::empty) return;
  if (end->kind == SlotKind::leaf) {
    if (auto record = leaf(node, 0, end->payload)) list_.push_back(*record);
    return;
  }
  if (!follow(node, 0, end->payload)) return;
  for (std::uint32_t at = end->payload; at != 0;) {
    std::uint32_t next = 0;
    for (unsigned s = 0; s < kSlotsPerNode; ++s) {
      const std::optional<Slot> slot = view_.slot(at, s);
      if (!slot) {
        note(at, s, "node " + std::to_string(at) + " lies outside the node table");
        return;
      }
      if (slot->kind == SlotKind::empty) return;
      if (slot->kind == SlotKind::leaf) {
        if (auto record = leaf(at, s, slot->payload)) list_.push_back(*record);
      } else if (s == 8) {
        if (!follow(at, s, slot->payload)) return;
        next = slot->payload;
      } else {
        note(at, s, slot_name(at, s) + " of a collision chain holds a link");
        return;
      }
    }
    at = next;
  }
}

bool KeyLists::next() {
  while (!stack_.empty()) {
    Frame& top = stack_.back();
    const std::uint32_t node = top.node;
    if (top.next_slot == 0) {
      top.next_slot = 1;
      list_.clear();
      ending_here(node);
      if (!list_.empty()) {
        digits_ = path_;
        return true;
      }
      continue;
    }
    if (top.next_slot > 8) {
      stack_.pop_back();
      if (!path_.empty()) path_.pop_back();
      continue;
    }
    const unsigned d = top.next_slot++;
    const std::optional<Slot> slot = view_.slot(node, d);
    if (!slot) {
      note(node, d, "node " + std::to_string(node) + " lies outside the node table");
      continue;
    }
    if (slot->kind == SlotKind::empty) continue;
    if (slot->kind == SlotKind::link) {
      if (follow(node, d, slot->payload)) {
        stack_.push_back({slot->payload, 0});  // `top` is not used after this
        path_.push_back(static_cast<char>(d));
      }
      continue;
    }
    // A leaf: the one entry whose digit string runs through this slot, if
    // its own digit string does.
    const std::optional<IndexRecord> record = leaf(node, d, slot->payload);
    if (!record) continue;
    std::optional<std::string> own = title_digits(record->title);
    if (!own || own->size() <= path_.size() || own->compare(0, path_.size(), path_) != 0 ||
        static_cast<unsigned char>((*own)[path_.size()]) != d) {
      continue;
    }
    digits_ = std::move(*own);
    list_.assign(1, *record);
    return true;
  }
  return false;
}

bool same_titles(const std::vector<IndexRecord>& a, const std::vector<IndexRecord>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].title != b[i].title) return false;
  }
  return true;
}

KeyListDiff diff_key_lists(const KeyIndexView& old_view, const KeyIndexView& new_view,
                           const std::function<void(const KeyListChange&)>& on_change) {
  KeyListDiff result;
  KeyLists old_lists(old_view);
  KeyLists new_lists(new_view);
  const std::vector<IndexRecord> none;
  const auto damaged = [&]() {
    for (const auto& [lists, side] :
         {std::pair{&old_lists, DiffSide::old_file}, std::pair{&new_lists, DiffSide::new_file}}) {
      if (!lists->damage().empty()) {
        result.problem = DiffProblem{side, lists->damage().front()};
        return true;
      }
    }
    return false;
  };
  bool have_old = old_lists.next();
  bool have_new = new_lists.next();
  std::uint32_t steps = 0;
  while ((have_old || have_new) && !damaged()) {
    // The walks read nodes and titles all over the files: now and then the
    // pages go back, so that memory stays a small part of the files.
    if ((++steps & 0x1FFF) == 0) {
      old_view.release(0, old_view.file_size());
      new_view.release(0, new_view.file_size());
    }
    const int order = !have_new   ? -1
                      : !have_old ? 1
                                  : old_lists.digits().compare(new_lists.digits());
    if (order < 0) {
      ++result.differing;
      on_change({old_lists.digits(), old_lists.list(), none});
      have_old = old_lists.next();
    } else if (order > 0) {
      ++result.differing;
      on_change({new_lists.digits(), none, new_lists.list()});
      have_new = new_lists.next();
    } else {
      if (!same_titles(old_lists.list(), new_lists.list())) {
        ++result.differing;
        on_change({new_lists.digits(), old_lists.list(), new_lists.list()});
      }
      have_old = old_lists.next();
      have_new = new_lists.next();
    }
  }
  if (!result.problem) damaged();
  return result;
}

}  // namespace xv::format
