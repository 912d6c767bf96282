/*
 * Turns the entries the phone cannot reach into UTF-8 text. title_utf8 converts one record's
 * title, unreachable_reason puts one entry's cause into words, and unreachable_report joins a
 * header with one tab-separated line per entry. Titles are read from the view, so a record number
 * missing from the file gives an empty title.
 */
#include "xv2view/core/unreachable_report.h"

#include "common/cp1250.h"

namespace xv::xv2view {

std::string title_utf8(const format::KeyIndexView& view, std::uint32_t record) {
  std::string out;
  if (const auto r = view.record(record)) cp1250_to_utf8(r->title, out);
  return out;
}

std::string unreachable_reason(const format::KeyIndexView& view,
                               const format::UnreachableEntry& entry) {
  if (entry.reason == format::UnreachableEntry::Reason::dropped_duplicate) {
    if (!entry.kept_record)
      return "dropped duplicate";  // a damaged file: the kept entry is not found
    return "dropped duplicate: record " + std::to_string(*entry.kept_record) + " \"" +
           title_utf8(view, *entry.kept_record) + "\" is listed in its place";
  }
  std::string byte;
  // The offending byte is converted from Windows-1250 on its own.
  cp1250_to_utf8(std::string_view(&entry.byte, 1), byte);
  // `position` is 0-based and is printed 1-based: position 3 prints "(position 4)".
  return "no key digits: \"" + byte + "\" (position " + std::to_string(entry.position + 1) +
         ") is on no key";
}

std::string unreachable_report(const format::KeyIndexView& view, const std::string& file_name,
                               std::span<const format::UnreachableEntry> entries) {
  // The count in the header is the number of entries passed in.
  std::string out = "# Entries of " + file_name +
                    " the phone cannot reach: " + std::to_string(entries.size()) +
                    "\n# record\ttitle\treason\n";
  for (const format::UnreachableEntry& e : entries) {
    out += std::to_string(e.record) + '\t' + title_utf8(view, e.record) + '\t' +
           unreachable_reason(view, e) + '\n';
  }
  return out;
}

}  // namespace xv::xv2view
