// The rows of an export, kept until their order is known, in about as
// little memory as their text and sort keys take.
//
// Each row is stored once, in large blocks: its sort key (collation.h), then
// either its title and text (Windows-1250, as written to the .xv1) or, for a
// row whose title or text is Null, which one was Null and the row's Title
// for the error message; lengths as variable-length numbers (one byte below
// 128). A row is found by a 4-byte position while the rows take under 4 GiB,
// by an 8-byte one beyond. sort() orders the rows: Nulls first, then by key,
// rows with equal keys in the order they were added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sources/collation.h"

namespace xv::sources {

enum class NullField : std::uint8_t { none, text, title };

struct StoredRow {
  NullField null = NullField::none;
  bool sort_title_null = false;  // for a Null row: its Title is Null too
  std::string_view title;        // Windows-1250 (no Null)
  std::string_view text;
  std::string_view sort_title;  // for a Null row: its Title (UTF-8)
};

class RowTable {
 public:
  explicit RowTable(TitleCollator& collator) : collator_(collator) {}

  // Room for about `rows` rows (a hint).
  void reserve(std::size_t rows);

  // Appends a row sorted by `sort_title` (UTF-8; std::nullopt for a Null)
  // and written as the packed record of `title` and `text` (Windows-1250).
  void add(std::optional<std::string_view> sort_title, std::string_view title,
           std::string_view text);
  // Appends a row that cannot be exported because `field` is Null.
  void add_null(std::optional<std::string_view> sort_title, NullField field);

  std::size_t size() const { return wide_ ? wide_rows_.size() : rows_.size(); }

  // Puts the rows in order; operator[] then gives them in that order.
  void sort();
  StoredRow operator[](std::size_t i) const;

 private:
  // Where a row starts: its block in the high bits, its offset in the low
  // ones (kOffsetBits of a 4-byte position, 32 of an 8-byte one), so that
  // rows added later have larger positions.
  static constexpr unsigned kOffsetBits = 22;
  static constexpr std::size_t kBlockSize = std::size_t{1} << kOffsetBits;
  static constexpr std::size_t kNarrowBlocks = std::size_t{1} << (32 - kOffsetBits);
  char* append_row(std::size_t n);
  const char* at(std::uint64_t wide_position) const {
    return blocks_[wide_position >> 32].get() + (wide_position & 0xFFFFFFFFu);
  }
  const char* at_narrow(std::uint32_t position) const {
    return blocks_[position >> kOffsetBits].get() + (position & (kBlockSize - 1));
  }
  template <typename Position, typename At>
  void sort_rows(std::vector<Position>& rows, At at);

  // Blocks of kBlockSize (a longer row has one of its own), never moved:
  // growing one big buffer would copy all the rows and briefly need twice
  // their memory.
  TitleCollator& collator_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
  bool wide_ = false;  // positions are 8 bytes (wide_rows_)
  std::vector<std::uint32_t> rows_;
  std::vector<std::uint64_t> wide_rows_;
  std::string key_;  // scratch
};

}  // namespace xv::sources
