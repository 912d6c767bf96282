#include "sources/row_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/byte_order.h"

namespace xv::sources {

namespace {

// A row in its block:
//   u32   key length K, and in its top two bits the row's kind
//   K     the sort key (none for a Null Title)
//   then, for an exported row, the packed record:
//     u32 title length, title, u32 text length, text
//   for a Null row:
//     u32 length, its Title in UTF-8
constexpr std::uint32_t kKindShift = 30;
constexpr std::uint32_t kLengthMask = (std::uint32_t{1} << kKindShift) - 1;
enum Kind : std::uint32_t { kRecord = 0, kNullText = 1, kNullTitle = 2, kNullSortTitle = 3 };

// Little-endian, as the packed record's lengths are.
std::uint32_t load32(const char* p) { return get_le32(reinterpret_cast<const unsigned char*>(p)); }

void store32(char* p, std::size_t v) {
  put_le32(reinterpret_cast<unsigned char*>(p), static_cast<std::uint32_t>(v));
}

std::string_view key_of(const char* row) { return {row + 4, load32(row) & kLengthMask}; }

}  // namespace

char* RowTable::reserve_bytes(std::size_t n, Position& position) {
  if (blocks_.empty() || n > capacity_ - used_) {
    capacity_ = std::max(kBlockSize, n);
    blocks_.push_back(std::unique_ptr<char[]>(new char[capacity_]));
    used_ = 0;
  }
  position = (Position{blocks_.size() - 1} << 32) | used_;
  char* p = blocks_.back().get() + used_;
  used_ += n;
  return p;
}

const char* RowTable::at(Position position) const {
  return blocks_[position >> 32].get() + (position & 0xFFFFFFFFu);
}

void RowTable::add(std::optional<std::string_view> sort_title, std::string_view title,
                   std::string_view text) {
  key_.clear();
  if (sort_title) collator_.append_key(*sort_title, key_);
  Position position = 0;
  char* p = reserve_bytes(4 + key_.size() + 8 + title.size() + text.size(), position);
  store32(p, key_.size() | (std::uint32_t{kRecord} << kKindShift));
  p += 4;
  std::memcpy(p, key_.data(), key_.size());
  p += key_.size();
  store32(p, title.size());
  if (!title.empty()) std::memcpy(p + 4, title.data(), title.size());
  p += 4 + title.size();
  store32(p, text.size());
  if (!text.empty()) std::memcpy(p + 4, text.data(), text.size());
  rows_.push_back(position);
}

void RowTable::add_null(std::optional<std::string_view> sort_title, NullField field) {
  key_.clear();
  if (sort_title) collator_.append_key(*sort_title, key_);
  const std::string_view title = sort_title.value_or(std::string_view());
  const Kind kind = !sort_title                 ? kNullSortTitle
                    : field == NullField::title ? kNullTitle
                                                : kNullText;
  Position position = 0;
  char* p = reserve_bytes(4 + key_.size() + 4 + title.size() + 1, position);
  store32(p, key_.size() | (std::uint32_t{kind} << kKindShift));
  p += 4;
  std::memcpy(p, key_.data(), key_.size());
  p += key_.size();
  store32(p, title.size());
  if (!title.empty()) std::memcpy(p + 4, title.data(), title.size());
  // A Null Title leaves no room to say which field was Null: the byte after.
  p[4 + title.size()] = static_cast<char>(field);
  rows_.push_back(position);
}

void RowTable::sort() {
  // Positions grow with the order of adding, so they break ties the way a
  // stable sort would, without its buffer. A Null Title has an empty key,
  // which sorts before every other key (none is empty).
  //
  // Each row is sorted with the first 8 bytes of its key beside it (as a
  // big-endian number, zeros past the key's end: the same order as the
  // keys' own where those bytes differ), so that most comparisons read no
  // row; equal beginnings compare the whole keys.
  struct Entry {
    std::uint64_t head;
    Position position;
  };
  std::vector<Entry> entries(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const std::string_view key = key_of(at(rows_[i]));
    std::uint64_t head = 0;
    for (std::size_t b = 0; b < 8; ++b) {
      head = head << 8 | (b < key.size() ? static_cast<unsigned char>(key[b]) : 0u);
    }
    entries[i] = {head, rows_[i]};
  }
  std::sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) {
    if (a.head != b.head) return a.head < b.head;
    const int c = key_of(at(a.position)).compare(key_of(at(b.position)));  // as unsigned char
    return c != 0 ? c < 0 : a.position < b.position;
  });
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i] = entries[i].position;
}

StoredRow RowTable::operator[](std::size_t i) const {
  const char* row = at(rows_[i]);
  const std::uint32_t head = load32(row);
  const auto kind = static_cast<Kind>(head >> kKindShift);
  const char* body = row + 4 + (head & kLengthMask);
  StoredRow stored;
  if (kind == kRecord) {
    const std::uint32_t title = load32(body);
    const std::uint32_t text = load32(body + 4 + title);
    stored.record = std::string_view(body, 8 + std::size_t{title} + text);
    return stored;
  }
  const std::uint32_t length = load32(body);
  stored.sort_title = std::string_view(body + 4, length);
  stored.sort_title_null = kind == kNullSortTitle;
  stored.null = static_cast<NullField>(body[4 + length]);
  return stored;
}

}  // namespace xv::sources
