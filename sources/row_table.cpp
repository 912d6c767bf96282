#include "sources/row_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace xv::sources {

namespace {

// A row in its block:
//   varint  key length K << 2 | the row's kind
//   K       the sort key (none for a Null Title)
//   then, for an exported row:  varint title length, title, varint text length, text
//   for a Null row:             varint length, its Title in UTF-8, the Null field (1 byte)
enum Kind : unsigned { kRecord = 0, kNullText = 1, kNullTitle = 2, kNullSortTitle = 3 };

constexpr std::size_t kMaxVarint = 10;

char* put_varint(char* p, std::uint64_t v) {
  while (v >= 0x80) {
    *p++ = static_cast<char>(v | 0x80);
    v >>= 7;
  }
  *p++ = static_cast<char>(v);
  return p;
}

const char* get_varint(const char* p, std::uint64_t& v) {
  v = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*p++);
    v |= std::uint64_t{byte & 0x7Fu} << shift;
    if (byte < 0x80) return p;
  }
}

char* put_field(char* p, std::string_view bytes) {
  p = put_varint(p, bytes.size());
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  return p + bytes.size();
}

const char* get_field(const char* p, std::string_view& bytes) {
  std::uint64_t n = 0;
  p = get_varint(p, n);
  bytes = std::string_view(p, n);
  return p + n;
}

std::string_view key_of(const char* row, unsigned& kind) {
  std::uint64_t head = 0;
  const char* key = get_varint(row, head);
  kind = static_cast<unsigned>(head & 3);
  return {key, static_cast<std::size_t>(head >> 2)};
}

}  // namespace

void RowTable::reserve(std::size_t rows) {
  if (wide_) {
    wide_rows_.reserve(rows);
  } else {
    rows_.reserve(rows);
  }
}

char* RowTable::append_row(std::size_t n) {
  // A row longer than a block has one of its own, shared with no other
  // (offsets past kBlockSize would not fit a 4-byte position).
  if (blocks_.empty() || n > capacity_ - used_ || (capacity_ > kBlockSize && used_ > 0)) {
    capacity_ = std::max(kBlockSize, n);
    blocks_.push_back(std::unique_ptr<char[]>(new char[capacity_]));
    used_ = 0;
    if (!wide_ && blocks_.size() > kNarrowBlocks) {
      // 4-byte positions can no longer say the block: 8-byte ones from now on.
      wide_rows_.reserve(rows_.capacity());
      for (const std::uint32_t p : rows_) {
        wide_rows_.push_back(std::uint64_t{p >> kOffsetBits} << 32 | (p & (kBlockSize - 1)));
      }
      std::vector<std::uint32_t>().swap(rows_);
      wide_ = true;
    }
  }
  const std::size_t block = blocks_.size() - 1;
  if (wide_) {
    wide_rows_.push_back(std::uint64_t{block} << 32 | used_);
  } else {
    rows_.push_back(static_cast<std::uint32_t>(block << kOffsetBits | used_));
  }
  char* p = blocks_.back().get() + used_;
  used_ += n;
  return p;
}

void RowTable::add(std::optional<std::string_view> sort_title, std::string_view title,
                   std::string_view text) {
  key_.clear();
  if (sort_title) collator_.append_key(*sort_title, key_);
  const std::size_t most = 3 * kMaxVarint + key_.size() + title.size() + text.size();
  char* const start = append_row(most);
  char* p = put_varint(start, std::uint64_t{key_.size()} << 2 | kRecord);
  std::memcpy(p, key_.data(), key_.size());
  p = put_field(p + key_.size(), title);
  p = put_field(p, text);
  used_ -= most - static_cast<std::size_t>(p - start);  // give back what the lengths did not take
}

void RowTable::add_null(std::optional<std::string_view> sort_title, NullField field) {
  key_.clear();
  if (sort_title) collator_.append_key(*sort_title, key_);
  const std::string_view title = sort_title.value_or(std::string_view());
  const Kind kind = !sort_title                 ? kNullSortTitle
                    : field == NullField::title ? kNullTitle
                                                : kNullText;
  const std::size_t most = 2 * kMaxVarint + key_.size() + title.size() + 1;
  char* const start = append_row(most);
  char* p = put_varint(start, std::uint64_t{key_.size()} << 2 | kind);
  std::memcpy(p, key_.data(), key_.size());
  p = put_field(p + key_.size(), title);
  *p++ = static_cast<char>(field);  // a Null Title leaves the kind no room to say it
  used_ -= most - static_cast<std::size_t>(p - start);
}

template <typename Position, typename At>
void RowTable::sort_rows(std::vector<Position>& rows, At at) {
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
  std::vector<Entry> entries(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    unsigned kind = 0;
    const std::string_view key = key_of(at(rows[i]), kind);
    std::uint64_t head = 0;
    for (std::size_t b = 0; b < 8; ++b) {
      head = head << 8 | (b < key.size() ? static_cast<unsigned char>(key[b]) : 0u);
    }
    entries[i] = {head, rows[i]};
  }
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    if (a.head != b.head) return a.head < b.head;
    unsigned kind = 0;
    const std::string_view ka = key_of(at(a.position), kind);
    const std::string_view kb = key_of(at(b.position), kind);
    const int c = ka.compare(kb);  // char_traits<char> compares as unsigned char
    return c != 0 ? c < 0 : a.position < b.position;
  });
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = entries[i].position;
}

void RowTable::sort() {
  if (wide_) {
    sort_rows(wide_rows_, [this](std::uint64_t p) { return at(p); });
  } else {
    sort_rows(rows_, [this](std::uint32_t p) { return at_narrow(p); });
  }
}

StoredRow RowTable::operator[](std::size_t i) const {
  const char* row = wide_ ? at(wide_rows_[i]) : at_narrow(rows_[i]);
  unsigned kind = 0;
  const std::string_view key = key_of(row, kind);
  const char* body = key.data() + key.size();
  StoredRow stored;
  if (kind == kRecord) {
    get_field(get_field(body, stored.title), stored.text);
    return stored;
  }
  body = get_field(body, stored.sort_title);
  stored.sort_title_null = kind == kNullSortTitle;
  stored.null = static_cast<NullField>(*body);
  return stored;
}

}  // namespace xv::sources
