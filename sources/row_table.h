// The rows of an export, kept until their order is known, in as little
// memory as the packed dictionary itself plus the sort keys.
//
// Each row is stored once, in large blocks: its sort key (collation.h), then
// either its packed record (Windows-1250 title and text, as written to the
// .xv1) or, for a row whose title or text is Null, which one was Null and
// the row's Title for the error message. sort() orders the rows: Nulls
// first, then by key, rows with equal keys in the order they were added.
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
  std::string_view record;       // the packed record (no Null)
  std::string_view sort_title;   // for a Null row: its Title (UTF-8)
};

class RowTable {
 public:
  explicit RowTable(TitleCollator& collator) : collator_(collator) {}

  // Room for about `rows` rows (a hint).
  void reserve(std::size_t rows) { rows_.reserve(rows); }

  // Appends a row sorted by `sort_title` (UTF-8; std::nullopt for a Null)
  // and written as the packed record of `title` and `text` (Windows-1250).
  void add(std::optional<std::string_view> sort_title, std::string_view title,
           std::string_view text);
  // Appends a row that cannot be exported because `field` is Null.
  void add_null(std::optional<std::string_view> sort_title, NullField field);

  std::size_t size() const { return rows_.size(); }

  // Puts the rows in order; operator[] then gives them in that order.
  void sort();
  StoredRow operator[](std::size_t i) const;

 private:
  // Where row i starts: its block in the high half, its offset in the low
  // half, so that rows added later have larger positions.
  using Position = std::uint64_t;
  char* reserve_bytes(std::size_t n, Position& position);
  const char* at(Position position) const;

  // Large blocks, never moved: growing one big buffer would copy all the
  // rows and briefly need twice their memory.
  static constexpr std::size_t kBlockSize = std::size_t{4} << 20;
  TitleCollator& collator_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
  std::vector<Position> rows_;
  std::string key_;  // scratch
};

}  // namespace xv::sources
