// The key sequences for which two key index files list different
// candidates: what a phone user of the new file sees differently.
//
// The candidate list of a digit string is what find_exact() gives for it
// (key_index_view.h): the entries with exactly that digit string, in the
// order the phone lists them. Two lists are the same when they hold the same
// titles in the same order (texts are the business of the entry diff,
// dictionary_diff.h).
//
// KeyLists walks one trie depth-first in slot order and gives every digit
// string that has a non-empty list, with that list, in digit order (a
// string before its extensions; key_index_view.h). diff_key_lists() runs two
// walks side by side, like a merge of two sorted lists, so each file's trie
// is read once, node by node, whatever the number of key sequences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/dictionary_diff.h"
#include "format/key_index_view.h"

namespace xv::format {

class KeyLists {
 public:
  explicit KeyLists(const KeyIndexView& view);

  // The next digit string (key digits 1..8) that lists entries, and its
  // list, or false when the walk is over. The digit string and the list stay
  // valid until the next call.
  bool next();
  const std::string& digits() const { return digits_; }
  const std::vector<IndexRecord>& list() const { return list_; }

  // Damage met on the way (a link that is not followable, a leaf naming no
  // record); the walk goes on where it can, as find_exact() does.
  const std::vector<Problem>& damage() const { return damage_; }

 private:
  struct Frame {
    std::uint32_t node;
    unsigned next_slot;  // 0: the list ending here; 1..8: the slot to look at next
  };
  bool follow(std::uint32_t from, unsigned slot, std::uint32_t to);
  std::optional<IndexRecord> leaf(std::uint32_t node, unsigned slot, std::uint32_t value);
  void ending_here(std::uint32_t node);
  void note(std::uint32_t node, unsigned slot, std::string message);

  const KeyIndexView& view_;
  std::vector<Frame> stack_;
  std::string path_;    // the digits of the trie node on top of the stack
  std::string digits_;  // of the list given last
  std::vector<IndexRecord> list_;
  std::vector<Problem> damage_;
  std::vector<bool> entered_;  // by node number
};

// One key sequence whose list differs; the records point into the views.
struct KeyListChange {
  std::string_view digits;
  const std::vector<IndexRecord>& old_list;  // empty when the old file lists nothing there
  const std::vector<IndexRecord>& new_list;
};

struct KeyListDiff {
  std::size_t differing = 0;  // key sequences whose lists differ
  std::optional<DiffProblem> problem;
};

// Calls `on_change` for every digit string whose list differs, in digit
// order; stops at the first damage met in either trie (the problem).
KeyListDiff diff_key_lists(const KeyIndexView& old_view, const KeyIndexView& new_view,
                           const std::function<void(const KeyListChange&)>& on_change);

// True when the two lists hold the same titles in the same order.
bool same_titles(const std::vector<IndexRecord>& a, const std::vector<IndexRecord>& b);

}  // namespace xv::format
