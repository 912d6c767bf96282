#include "format/dictionary_diff_text.h"

#include "format/folding.h"

namespace xv::format {
namespace {

std::string titles(const std::vector<IndexRecord>& list, const DiffTextStyle& style) {
  if (list.empty()) return "(none)";
  std::string line;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) line += ", ";
    if (i == kDiffListedTitles) {
      line += style.unicode ? "\u2026" : "...";
      break;
    }
    line += style.shown(list[i].title);
  }
  return line;
}

}  // namespace

std::string escape_fields(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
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

std::string entry_change_line(const EntryChange& change, const KeyIndexView& old_view,
                              const KeyIndexView& new_view, const DiffTextStyle& style) {
  const auto field = [&](const KeyIndexView& view, std::uint32_t record, bool title) {
    const std::optional<IndexRecord> r = view.record(record);
    return r ? style.shown(title ? r->title : r->text) : std::string();
  };
  switch (change.kind) {
    case EntryChange::Kind::added:
      return "+\t" + field(new_view, change.new_record, true) + '\t' +
             field(new_view, change.new_record, false) + '\n';
    case EntryChange::Kind::removed:
      return "-\t" + field(old_view, change.old_record, true) + '\t' +
             field(old_view, change.old_record, false) + '\n';
    case EntryChange::Kind::changed:
      return "~\t" + field(new_view, change.new_record, true) + '\t' +
             field(old_view, change.old_record, false) + '\t' +
             field(new_view, change.new_record, false) + '\n';
  }
  return {};
}

std::string key_list_line(std::string_view digits, const std::vector<IndexRecord>& old_list,
                          const std::vector<IndexRecord>& new_list, const DiffTextStyle& style) {
  return (digits.empty() ? std::string("(none)") : keys_from_digits(digits)) + '\t' +
         titles(old_list, style) + (style.unicode ? " \u2192 " : " -> ") + titles(new_list, style) +
         '\n';
}

std::string diff_summary_line(const EntryDiff& entries, std::optional<std::size_t> key_lists) {
  return "added " + std::to_string(entries.added) + ", removed " + std::to_string(entries.removed) +
         ", changed " + std::to_string(entries.changed) + "; " +
         (key_lists ? std::to_string(*key_lists) + " key sequences list differently"
                    : std::string("key sequences not compared")) +
         "\n";
}

}  // namespace xv::format
