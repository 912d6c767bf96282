// The lines of a dictionary comparison, as `xv2tool diff` prints them and
// the viewer saves them:
//
//   +<TAB>TITLE<TAB>TEXT              an entry added
//   -<TAB>TITLE<TAB>TEXT              an entry removed
//   ~<TAB>TITLE<TAB>OLD<TAB>NEW       an entry whose text changed
//   KEYS<TAB>OLD LIST → NEW LIST      a key sequence listing differently
//   added A, removed R, changed C; K key sequences list differently
//
// How a title or text appears (its character set, escapes) is the caller's:
// `shown` turns the file's Windows-1250 bytes into what is written.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/dictionary_diff.h"
#include "format/key_index_view.h"

namespace xv::format {

struct DiffTextStyle {
  std::function<std::string(std::string_view cp1250)> shown;
  bool unicode = true;  // the arrow and the ellipsis as → and …, else -> and ...
};

// A key line names at most this many titles of each list.
inline constexpr std::size_t kDiffListedTitles = 10;

// Text with a tab, line feed, carriage return or backslash written as \t, \n,
// \r or \\, so that it stays one field of one line.
std::string escape_fields(std::string_view text);

std::string entry_change_line(const EntryChange& change, const KeyIndexView& old_view,
                              const KeyIndexView& new_view, const DiffTextStyle& style);

// `digits` are key digits 1..8; the line shows them as phone keys ("(none)"
// for the empty sequence), and an empty list as "(none)".
std::string key_list_line(std::string_view digits, const std::vector<IndexRecord>& old_list,
                          const std::vector<IndexRecord>& new_list, const DiffTextStyle& style);

// `key_lists`: the number of key sequences listing differently, nullopt when
// they were not compared.
std::string diff_summary_line(const EntryDiff& entries, std::optional<std::size_t> key_lists);

}  // namespace xv::format
