#include "xv2tool/diff.h"

#include <optional>
#include <string>
#include <vector>

#include "common/platform/file_identity.h"
#include "format/dictionary_diff.h"
#include "format/dictionary_diff_text.h"
#include "format/key_list_diff.h"
#include "xv2tool/diff_input.h"
#include "xv2tool/terminal_text.h"

namespace xv::xv2tool {
namespace {

// Titles and texts in the terminal's character set with the characters
// that would break a line escaped, or the file's bytes (--raw). The arrow
// and the ellipsis are Unicode only where the terminal shows UTF-8.
format::DiffTextStyle text_style(std::string_view codeset, bool raw) {
  format::DiffTextStyle style;
  if (raw) {
    style.shown = [](std::string_view cp1250) { return std::string(cp1250); };
    style.unicode = false;
  } else {
    style.shown = [codeset = std::string(codeset)](std::string_view cp1250) {
      return format::escape_fields(text_for_terminal(cp1250, codeset));
    };
    style.unicode = text_for_terminal("\xE2", codeset) == "\xC3\xA2";
  }
  return style;
}

std::string where(const format::DiffProblem& p, const DiffOptions& options) {
  return (p.side == format::DiffSide::old_file ? options.old_file : options.new_file) +
         ": offset " + std::to_string(p.problem.offset) + ": " + p.problem.message;
}

int trouble(std::ostream& err, const std::string& message) {
  err << "xv2tool: " << message << "\n";
  return kDiffTrouble;
}

}  // namespace

int run_diff(const DiffOptions& options, std::ostream& out, std::ostream& err,
             std::string_view codeset) {
  const std::optional<std::size_t> no_keys_differ =
      options.keys ? std::optional<std::size_t>(0) : std::nullopt;
  // One file under two names is equal to itself, as are two copies of one
  // packed dictionary (found before anything is built).
  const bool both_packed = is_packed_path(options.old_file) && is_packed_path(options.new_file);
  if (same_file(options.old_file, options.new_file) ||
      (both_packed && same_file_bytes(options.old_file, options.new_file) == true)) {
    out << format::diff_summary_line({}, no_keys_differ);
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

  // The key lists are compared before anything is printed, so that a trie
  // that cannot be read through stops the run before its first line.
  std::optional<std::size_t> keys_differ = no_keys_differ;
  std::vector<std::string> changed_keys;
  if (options.keys && !entries.same_bytes) {
    const format::KeyListDiff keys =
        format::diff_key_lists(old_view, new_view, [&](const format::KeyListChange& change) {
          if (!options.summary) changed_keys.emplace_back(change.digits);
        });
    if (keys.problem) return trouble(err, where(*keys.problem, options));
    if (auto message = changed()) return trouble(err, *message);
    keys_differ = keys.differing;
  }

  if (!options.summary) {
    const format::DiffTextStyle style = text_style(codeset, options.raw);
    std::size_t lines = 0;
    const auto next_line = [&]() {
      if ((++lines & 0x3FF) == 0) {  // the records lie anywhere in the files
        old_view.release(0, old_view.file_size());
        new_view.release(0, new_view.file_size());
      }
    };
    for (const format::EntryChange& change : entries.changes) {
      next_line();
      out << format::entry_change_line(change, old_view, new_view, style);
    }
    for (const std::string& digits : changed_keys) {
      next_line();
      out << format::key_list_line(digits, format::find_exact(old_view, digits).entries,
                                   format::find_exact(new_view, digits).entries, style);
    }
  }
  out << format::diff_summary_line(entries, keys_differ);
  const bool same = entries.same_entries() && keys_differ.value_or(0) == 0;
  return same ? kDiffSame : kDiffDifferent;
}

}  // namespace xv::xv2tool
