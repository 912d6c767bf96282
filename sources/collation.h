// The collation that orders the rows of every source by their Title: the
// way an Access database compares text, with the ICU collation of a sort
// order, case-insensitive and accent-sensitive, trailing spaces dropped,
// hyphens and apostrophes left to the end (word_sort_marks.h). RowTable
// (row_table.h) sorts by the keys made here: Nulls first, equal keys in
// reading order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/status.h"

namespace xv::sources {

// The sort orders a source without one of its own can be given: General
// (Access's default, the ICU root collation) and Polish.
enum class SortOrder { general, polish };

// "general" or "polish"; std::nullopt for any other name.
std::optional<SortOrder> parse_sort_order(std::string_view name);
const char* sort_order_name(SortOrder order);

// The ICU locale of a sort order: "" (the root collation) for General,
// "pl" for Polish.
std::string collation_locale(SortOrder order);

// The ICU locale for an Access sort-order language id: "" (the root
// collation) for General (1033), "pl" for Polish (1045), otherwise the
// locale Windows assigns to that LCID, or "" when it has none.
std::string collation_locale(std::uint16_t lang_id);

// Makes the sort keys of titles under one collation.
class TitleCollator {
 public:
  TitleCollator();
  ~TitleCollator();
  TitleCollator(const TitleCollator&) = delete;
  TitleCollator& operator=(const TitleCollator&) = delete;

  // Opens the collator for `locale` (the root collation when ICU has none
  // for it) at secondary strength; fails only when ICU cannot provide any.
  Status open(const std::string& locale);

  // Opens this collator as a copy of `other` (opened), for another thread:
  // a collator is used by one thread at a time.
  Status open_copy(const TitleCollator& other);

  // Appends the sort key of the UTF-8 `title` to `key`: its collation key
  // (ending in its only 0 byte) and then its marks. Keys compared as
  // unsigned bytes order their titles.
  void append_key(std::string_view title, std::string& key);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::u16string utf16_;  // scratch
  std::string marks_;     // scratch
};

}  // namespace xv::sources
