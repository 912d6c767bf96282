#include "xv2tool/diff.h"

#include <optional>

#include "format/dictionary_diff.h"
#include "format/folding.h"
#include "format/key_list_diff.h"
#include "xv2tool/diff_input.h"
#include "xv2tool/terminal_text.h"

namespace xv::xv2tool {
namespace {

constexpr std::size_t kListedTitles = 10;  // a key line names at most this many per list

// How titles and texts appear: in the terminal's character set with the
// characters that would break a line escaped, or the file's bytes.
class Shown {
 public:
  Shown(std::string_view codeset, bool raw)
      : codeset_(codeset),
        raw_(raw),
        utf8_(!raw && text_for_terminal("\xE2", codeset) == "\xC3\xA2") {}

  std::string operator()(std::string_view cp1250) const {
    if (raw_) return std::string(cp1250);
    std::string escaped;
    for (const char c : text_for_terminal(cp1250, codeset_)) {
      switch (c) {
        case '\t':
          escaped += "\\t";
          break;
        case '\n':
          escaped += "\\n";
          break;
        case '\r':
          escaped += "\\r";
          break;
        case '\\':
          escaped += "\\\\";
          break;
        default:
          escaped += c;
      }
    }
    return escaped;
  }

  const char* arrow() const { return utf8_ ? " \u2192 " : " -> "; }
  const char* ellipsis() const { return utf8_ ? "\u2026" : "..."; }

 private:
  std::string codeset_;
  bool raw_;
  bool utf8_;  // the terminal shows UTF-8 (and the text is not raw)
};

std::string titles(const std::vector<format::IndexRecord>& list, const Shown& shown) {
  if (list.empty()) return "(none)";
  std::string line;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) line += ", ";
    if (i == kListedTitles) {
      line += shown.ellipsis();
      break;
    }
    line += shown(list[i].title);
  }
  return line;
}

std::string where(const format::DiffProblem& p, const DiffOptions& options) {
  return (p.side == format::DiffSide::old_file ? options.old_file : options.new_file) +
         ": offset " + std::to_string(p.problem.offset) + ": " + p.problem.message;
}

int trouble(std::ostream& err, const std::string& message) {
  err << "xv2tool: " << message << "\n";
  return kDiffTrouble;
}

std::string summary(const format::EntryDiff& entries, std::optional<std::size_t> keys) {
  return "added " + std::to_string(entries.added) + ", removed " + std::to_string(entries.removed) +
         ", changed " + std::to_string(entries.changed) + "; " +
         (keys ? std::to_string(*keys) + " key sequences list differently"
               : std::string("key sequences not compared")) +
         "\n";
}

}  // namespace

int run_diff(const DiffOptions& options, std::ostream& out, std::ostream& err,
             std::string_view codeset) {
  const std::optional<std::size_t> no_keys_differ =
      options.keys ? std::optional<std::size_t>(0) : std::nullopt;
  // Two copies of one packed dictionary are equal before anything is built.
  if (is_packed_path(options.old_file) && is_packed_path(options.new_file) &&
      same_file_bytes(options.old_file, options.new_file) == true) {
    out << summary({}, no_keys_differ);
    return kDiffSame;
  }
  DiffInput inputs[2];
  for (int i = 0; i < 2; ++i) {
    const std::string& path = i == 0 ? options.old_file : options.new_file;
    const Status opened = inputs[i].open(path);
    err << inputs[i].warnings();
    if (!opened) return trouble(err, opened.message());
  }
  const format::KeyIndexView& old_view = inputs[0].view();
  const format::KeyIndexView& new_view = inputs[1].view();
  const auto changed = [&]() -> std::optional<std::string> {
    for (const DiffInput& input : inputs) {
      if (input.changed_while_open()) return input.view().changed_message();
    }
    return std::nullopt;
  };

  const format::EntryDiff entries = format::diff_entries(old_view, new_view);
  if (entries.problem) return trouble(err, where(*entries.problem, options));
  if (auto message = changed()) return trouble(err, *message);

  const Shown shown(codeset, options.raw);
  if (!options.summary) {
    std::size_t shown_changes = 0;
    for (const format::EntryChange& change : entries.changes) {
      if ((++shown_changes & 0x3FF) == 0) {  // the records lie anywhere in the files
        old_view.release(0, old_view.file_size());
        new_view.release(0, new_view.file_size());
      }
      const auto old_record = old_view.record(change.old_record);
      const auto new_record = new_view.record(change.new_record);
      switch (change.kind) {
        case format::EntryChange::Kind::added:
          out << "+\t" << shown(new_record->title) << '\t' << shown(new_record->text) << '\n';
          break;
        case format::EntryChange::Kind::removed:
          out << "-\t" << shown(old_record->title) << '\t' << shown(old_record->text) << '\n';
          break;
        case format::EntryChange::Kind::changed:
          out << "~\t" << shown(new_record->title) << '\t' << shown(old_record->text) << '\t'
              << shown(new_record->text) << '\n';
          break;
      }
    }
  }

  std::optional<std::size_t> keys_differ = no_keys_differ;
  if (options.keys && !entries.same_bytes) {
    const format::KeyListDiff keys =
        format::diff_key_lists(old_view, new_view, [&](const format::KeyListChange& change) {
          if (options.summary) return;
          out << (change.digits.empty() ? std::string("(none)")
                                        : format::keys_from_digits(change.digits))
              << '\t' << titles(change.old_list, shown) << shown.arrow()
              << titles(change.new_list, shown) << '\n';
        });
    if (keys.problem) return trouble(err, where(*keys.problem, options));
    if (auto message = changed()) return trouble(err, *message);
    keys_differ = keys.differing;
  }
  out << summary(entries, keys_differ);
  const bool same = entries.same_entries() && keys_differ.value_or(0) == 0;
  return same ? kDiffSame : kDiffDifferent;
}

}  // namespace xv::xv2tool
