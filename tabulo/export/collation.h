// Orders rows by their Title the way an Access database compares text: with
// the collation of the database's sort order, case-insensitive and
// accent-sensitive, trailing spaces dropped, hyphens and apostrophes left to
// the end (word_sort_marks.h), Nulls first, equal titles kept in reading order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xv::tabulo {

// The ICU locale for an Access sort-order language id: "" (the root
// collation) for General (1033), "pl" for Polish (1045), otherwise the
// locale Windows assigns to that LCID, or "" when it has none.
std::string collation_locale(std::uint16_t lang_id);

// Collects the sort keys of a column's values and yields their order.
class TitleOrder {
 public:
  // Opens the collator for `locale` at secondary strength. Throws
  // std::runtime_error when ICU cannot provide any collator.
  explicit TitleOrder(const std::string& locale);
  ~TitleOrder();
  TitleOrder(const TitleOrder&) = delete;
  TitleOrder& operator=(const TitleOrder&) = delete;

  // Adds the next row's value (UTF-8), or a Null.
  void add(std::optional<std::string_view> utf8);

  std::size_t size() const { return key_end_.size(); }

  // Row numbers (in the order add() saw them) sorted by value: Nulls first,
  // then by collation key, then by the marks; rows equal in both keep their
  // order.
  std::vector<std::uint32_t> order() const;

 private:
  struct Collator;
  std::unique_ptr<Collator> collator_;
  std::string keys_;                  // all sort keys, back to back
  std::vector<std::size_t> key_end_;  // end of row i's key in keys_
  std::vector<bool> null_;
  std::u16string utf16_;  // scratch
  std::string marks_;     // scratch
};

}  // namespace xv::tabulo
