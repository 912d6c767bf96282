/*
 * Holds two opened dictionaries, their entry diff, and the digit strings whose candidate lists
 * differ, and answers the viewer's questions about them. compare_with builds it: it opens the old
 * file with progress scaled into 0..0.6, checks that both are key index files, diffs the entries,
 * reports 0.8, and diffs the key lists only when the bytes differ. Any failure or cancel returns a
 * status instead. The constructor groups the changes by kind, and the lookups below rely on
 * changed_keys_ being sorted.
 */
#include "xv2view/core/comparison.h"

#include <algorithm>

#include "common/cp1250.h"
#include "format/dictionary_diff_text.h"
#include "format/key_list_diff.h"

namespace xv::xv2view {

Comparison::Comparison(std::shared_ptr<const Dictionary> old_dictionary,
                       std::shared_ptr<const Dictionary> new_dictionary, format::EntryDiff entries,
                       std::vector<std::string> changed_keys)
    : old_(std::move(old_dictionary)),
      new_(std::move(new_dictionary)),
      entries_(std::move(entries)),
      changed_keys_(std::move(changed_keys)) {
  // by_kind_ has three slots indexed by the kind's value. Each change is copied in, so
  // changes(kind) keeps the order of entries_.changes.
  for (const format::EntryChange& change : entries_.changes) {
    by_kind_[static_cast<int>(change.kind)].push_back(change);
  }
}

bool Comparison::list_changed(std::string_view digits) const {
  return std::binary_search(changed_keys_.begin(), changed_keys_.end(), digits);
}

std::string Comparison::keys_towards_changes(std::string_view digits) const {
  std::string keys;
  // Digits are the raw values 1..8, and each is tried as the next key. After digits {4}, d=5
  // builds {4,5}; if the first changed string not below it starts with {4,5}, key '6' is added.
  for (char d = 1; d <= 8; ++d) {
    std::string next(digits);
    next += d;
    // The first changed sequence at or after `next` begins with it if any does.
    const auto at = std::lower_bound(changed_keys_.begin(), changed_keys_.end(), next);
    if (at != changed_keys_.end() && at->starts_with(next)) keys += static_cast<char>('1' + d);
  }
  return keys;
}

std::vector<format::IndexRecord> Comparison::old_list(std::string_view digits) const {
  return format::find_exact(old_->view(), digits).entries;
}

std::string Comparison::text() const {
  format::DiffTextStyle style;
  style.shown = [](std::string_view cp1250) {
    std::string utf8;
    cp1250_to_utf8(cp1250, utf8);
    return format::escape_fields(utf8);
  };
  std::string text;
  for (const format::EntryChange& change : entries_.changes) {
    text += format::entry_change_line(change, old_->view(), new_->view(), style);
  }
  for (const std::string& digits : changed_keys_) {
    text += format::key_list_line(digits, old_list(digits),
                                  format::find_exact(new_->view(), digits).entries, style);
  }
  return text + format::diff_summary_line(entries_, changed_keys_.size());
}

ComparisonResult compare_with(std::shared_ptr<const Dictionary> open, const std::string& old_path,
                              const std::string& contact_link,
                              const std::function<bool(double)>& progress) {
  ComparisonResult outcome;
  // Building the other dictionary is the first 60%, its entries the next 20%.
  const auto building = [&](double done) { return !progress || progress(done * 0.6); };
  OpenResult opened = open_dictionary(old_path, contact_link, building);
  if (!opened.dictionary) {
    outcome.status = std::move(opened.status);
    return outcome;
  }
  std::shared_ptr<const Dictionary> old_dictionary = std::move(opened.dictionary);
  if (progress && !progress(0.6)) {
    outcome.status = Status::cancelled("cancelled");
    return outcome;
  }
  // Both files, the old one first, are checked as key index files before any diff, so the error
  // names whichever file fails.
  for (const Dictionary* d : {old_dictionary.get(), open.get()}) {
    if (const Status key_index = d->view().check_key_index(); !key_index) {
      outcome.status =
          Status::bad_input(d->path() + " is not a key index file (.xv2): " + key_index.message());
      return outcome;
    }
  }
  const auto where = [&](const format::DiffProblem& p) {
    return (p.side == format::DiffSide::old_file ? old_dictionary : open)->path() + ": offset " +
           std::to_string(p.problem.offset) + ": " + p.problem.message;
  };
  format::EntryDiff entries = format::diff_entries(old_dictionary->view(), open->view());
  if (entries.problem) {
    outcome.status = Status::bad_input(where(*entries.problem));
    return outcome;
  }
  if (progress && !progress(0.8)) {
    outcome.status = Status::cancelled("cancelled");
    return outcome;
  }
  std::vector<std::string> changed_keys;
  // When the entries report same_bytes, the key-list diff is skipped and changed_keys stays empty.
  if (!entries.same_bytes) {
    const format::KeyListDiff keys = format::diff_key_lists(
        old_dictionary->view(), open->view(),
        [&](const format::KeyListChange& change) { changed_keys.emplace_back(change.digits); });
    if (keys.problem) {
      outcome.status = Status::bad_input(where(*keys.problem));
      return outcome;
    }
  }
  outcome.comparison = std::make_shared<Comparison>(std::move(old_dictionary), std::move(open),
                                                    std::move(entries), std::move(changed_keys));
  return outcome;
}

}  // namespace xv::xv2view
