// What changed between two versions of a dictionary: the entries added,
// removed and rewritten, compared over two key index views.
//
// Entries are (title, text) pairs compared byte for byte, as multisets: an
// entry that stands twice in the old file and three times in the new one is
// added once. The n-th copy of an entry in the new file answers to the n-th
// copy in the old one, so the copies left over are the later ones. What is
// left over after the equal entries are matched is paired by title where a
// title occurs exactly once among the leftovers of each side: such a pair is
// one entry changed (same title, other text); every other leftover is added
// or removed.
//
// The comparison reads each file once, front to back, keeping a 64-bit hash
// per entry that has no equal partner yet (equal hashes are confirmed byte
// for byte): memory grows with the differences, not with the files. Files
// equal byte for byte are found equal without reading them entry by entry.
//
// No printing; the caller turns the result into lines (xv2tool diff, the
// viewer's comparison). Related: key_list_diff.h (the key sequences whose
// candidate lists differ).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/key_index_view.h"

namespace xv::format {

// Which of the two files a fault was found in.
enum class DiffSide { old_file, new_file };

// A fault that keeps the comparison from reading a file to its end: an
// offset table entry or a record outside the file, a trie link that cannot be
// followed. `problem.offset` is a file offset of that side.
struct DiffProblem {
  DiffSide side = DiffSide::old_file;
  Problem problem;
};

struct EntryChange {
  enum class Kind { added, removed, changed };
  Kind kind = Kind::added;
  std::uint32_t old_record = 0;  // removed and changed: the record number in the old file
  std::uint32_t new_record = 0;  // added and changed: the record number in the new file
};

struct EntryDiff {
  // Added and changed entries in the new file's order, then the removed ones
  // in the old file's order.
  std::vector<EntryChange> changes;
  std::size_t added = 0;
  std::size_t removed = 0;
  std::size_t changed = 0;
  // True when the two files hold the same bytes (nothing else was read).
  bool same_bytes = false;
  // Set when a file could not be read to its end; the counts are then
  // meaningless.
  std::optional<DiffProblem> problem;

  bool same_entries() const { return !problem && changes.empty(); }
};

// True when the two views hold the same bytes: the sizes first, then the
// bytes themselves (stopping at the first difference).
bool same_bytes(const KeyIndexView& old_view, const KeyIndexView& new_view);

// The entries of `new_view` against those of `old_view`; reads the records
// through each file's offset table.
EntryDiff diff_entries(const KeyIndexView& old_view, const KeyIndexView& new_view);

// A 64-bit hash of an entry, title and text. Equal entries hash equal;
// callers confirm equal hashes by the bytes.
std::uint64_t entry_hash(std::string_view title, std::string_view text);

}  // namespace xv::format
