// The rows of an export, kept until their order is known, in about as
// little memory as their text and sort keys take.
//
// Each row is stored once, in large blocks: its sort key (collation.h), then
// either its title and text (Windows-1250, as written to the .xv1) or, for a
// row whose title or text is Null, which one was Null and the row's Title
// for the error message; lengths as variable-length numbers (one byte below
// 128). sort() orders the rows: Nulls first, then by key, rows with equal
// keys in the order they were added.
//
// Each row is listed by where it starts, beside the first 8 bytes of its key
// (most comparisons need no more). The list is sorted in runs as the rows
// come, on the thread that adds them (in an export, the one that works
// beside the reading), so that sort() is left with merging the runs.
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
  // The same with the sort key of `sort_title` made already (by a copy of
  // the collator: TitleCollator::append_key; empty for a Null).
  void add_keyed(std::string_view key, std::string_view title, std::string_view text);
  // Appends a row that cannot be exported because `field` is Null.
  void add_null(std::optional<std::string_view> sort_title, NullField field);

  std::size_t size() const { return entries_.size(); }
  const TitleCollator& collator() const { return collator_; }

  // Puts the rows in order; operator[] then gives them in that order.
  void sort();
  StoredRow operator[](std::size_t i) const;
  // Asks the processor to fetch row `i` (in order) ahead of its use: its
  // first cache line, or with `whole` (once that line has come) all of it.
  void prefetch(std::size_t i, bool whole) const;

 private:
  // Where a row starts: its block in the high 32 bits, its offset in the
  // low ones, so that rows added later have larger positions.
  static constexpr std::size_t kBlockSize = std::size_t{1} << 22;
  // Rows sorted together as they come (and merged as runs of the same
  // length meet); sort() merges what is left.
  static constexpr std::size_t kRun = std::size_t{1} << 14;
  struct Entry {
    std::uint64_t head;  // the key's first 8 bytes, big-endian, zeros past its end
    std::uint64_t position;
  };
  static bool before(const Entry& a, const Entry& b, const RowTable& table);
  char* append_row(std::size_t n);
  void listed(const char* row_start, std::string_view key);
  void merge_last_runs();
  const char* at(std::uint64_t position) const {
    return blocks_[position >> 32].get() + (position & 0xFFFFFFFFu);
  }

  // Blocks of kBlockSize (a longer row has one of its own), never moved:
  // growing one big buffer would copy all the rows and briefly need twice
  // their memory. Ordinary pages, not huge ones: a huge page's first touch
  // can cost far more than it saves later (in a virtual machine, the host
  // backs it then), and that falls on the storing thread, which the
  // reading waits for.
  TitleCollator& collator_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
  std::vector<Entry> entries_;
  std::vector<std::size_t> run_ends_;  // entries_ up to the last is in sorted runs
  std::string key_;                    // scratch
};

}  // namespace xv::sources
