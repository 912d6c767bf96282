// The entries the phone cannot reach, in words (UTF-8), for the list in the
// statistics tab and the text file it is saved as.
#pragma once

#include <span>
#include <string>

#include "format/key_index_stats.h"
#include "format/key_index_view.h"

namespace xv::xv2view {

// A record's title in UTF-8 ("" when the record is not in the file).
std::string title_utf8(const format::KeyIndexView& view, std::uint32_t record);

// Why the phone cannot reach the entry:
//   no key digits: "-" (position 4) is on no key
//   dropped duplicate: record 2 "alf" is listed in its place
std::string unreachable_reason(const format::KeyIndexView& view,
                               const format::UnreachableEntry& entry);

// One line per entry: record number, title and reason, separated by tabs,
// under a line naming the file.
std::string unreachable_report(const format::KeyIndexView& view, const std::string& file_name,
                               std::span<const format::UnreachableEntry> entries);

}  // namespace xv::xv2view
