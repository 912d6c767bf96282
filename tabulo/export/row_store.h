// The rows of an export as they are read, kept until their order is known:
// each row either as its Windows-1250 title and text, or, for a row with a
// Null, which field was Null and the row's Title for the error message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xv::tabulo {

enum class NullField : std::uint8_t { none, text, title };

struct StoredRow {
  NullField null = NullField::none;
  bool sort_title_null = false;  // for a Null row: its Title is Null too
  std::string_view first;        // title, or for a Null row its Title (UTF-8)
  std::string_view second;       // text
};

class RowStore {
 public:
  // Appends a row to export; the bytes are copied.
  void add(std::string_view title, std::string_view text);
  // Appends a row that cannot be exported because `field` is Null.
  void add_null(NullField field, std::optional<std::string_view> sort_title);

  const StoredRow& operator[](std::size_t row) const { return rows_[row]; }
  std::size_t size() const { return rows_.size(); }

 private:
  // Copies a and b next to each other into the arena.
  std::pair<std::string_view, std::string_view> copy(std::string_view a, std::string_view b);

  // Large blocks, never moved: growing one big buffer would copy all the
  // text and briefly need twice its memory.
  static constexpr std::size_t kBlockSize = std::size_t{4} << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
  std::vector<StoredRow> rows_;
};

}  // namespace xv::tabulo
