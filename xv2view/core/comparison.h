// The open dictionary compared with a second one, the version before it:
// the entries added, removed and changed, and the key sequences whose
// candidate lists differ (the format's dictionary_diff and key_list_diff,
// as `xv2tool diff --keys` compares them). The open dictionary is the new
// version; the one compared with is the old.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/dictionary_diff.h"
#include "format/key_index_view.h"
#include "xv2view/core/dictionary.h"

namespace xv::xv2view {

class Comparison {
 public:
  Comparison(std::shared_ptr<const Dictionary> old_dictionary,
             std::shared_ptr<const Dictionary> new_dictionary, format::EntryDiff entries,
             std::vector<std::string> changed_keys);

  const Dictionary& old_dictionary() const { return *old_; }
  const Dictionary& new_dictionary() const { return *new_; }
  const format::EntryDiff& entries() const { return entries_; }

  // The changes of one kind, in the order of entries().changes.
  const std::vector<format::EntryChange>& changes(format::EntryChange::Kind kind) const {
    return by_kind_[static_cast<int>(kind)];
  }

  // The digit strings (key digits 1..8) whose lists differ, in digit order.
  const std::vector<std::string>& changed_keys() const { return changed_keys_; }
  // Whether the list of `digits` differs.
  bool list_changed(std::string_view digits) const;
  // The phone keys ('2'..'9') which, pressed after `digits`, lead towards a
  // list that differs (that list, or one of a longer sequence).
  std::string keys_towards_changes(std::string_view digits) const;

  // The candidates the old dictionary lists for `digits`.
  std::vector<format::IndexRecord> old_list(std::string_view digits) const;

  // Every line `xv2tool diff --keys` prints for the two files, in UTF-8.
  std::string text() const;

 private:
  std::shared_ptr<const Dictionary> old_;
  std::shared_ptr<const Dictionary> new_;
  format::EntryDiff entries_;
  std::vector<format::EntryChange> by_kind_[3];
  std::vector<std::string> changed_keys_;
};

struct ComparisonResult {
  std::shared_ptr<const Comparison> comparison;  // set on success
  Status status;  // why not otherwise (kind cancelled when the progress callback stopped it)
};

// Opens `old_path` (as open_dictionary() does: a .xv1 or text dictionary is
// built in memory) and compares the open dictionary with it. A file that
// is not a key index file, or that the comparison cannot read through, is
// an error naming it; `progress` (0..1) returning false cancels.
ComparisonResult compare_with(std::shared_ptr<const Dictionary> open, const std::string& old_path,
                              const std::string& contact_link,
                              const std::function<bool(double)>& progress = {});

}  // namespace xv::xv2view
