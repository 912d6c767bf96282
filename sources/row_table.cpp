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

void RowTable::reserve(std::size_t rows) { entries_.reserve(rows); }

char* RowTable::append_row(std::size_t n) {
  // A row longer than a block has one of its own, shared with no other.
  if (blocks_.empty() || n > capacity_ - used_ || (capacity_ > kBlockSize && used_ > 0)) {
    capacity_ = std::max(kBlockSize, n);
    blocks_.push_back(std::unique_ptr<char[]>(new char[capacity_]));
    used_ = 0;
  }
  char* p = blocks_.back().get() + used_;
  used_ += n;
  return p;
}

// Lists the row just written at `row_start` (the last block's), with the
// beginning of its `key`, and sorts the run it completes.
void RowTable::listed(const char* row_start, std::string_view key) {
  const char* const block = blocks_.back().get();
  Entry entry{
      0, std::uint64_t{blocks_.size() - 1} << 32 | static_cast<std::uint64_t>(row_start - block)};
  for (std::size_t b = 0; b < 8; ++b) {
    entry.head = entry.head << 8 | (b < key.size() ? static_cast<unsigned char>(key[b]) : 0u);
  }
  entries_.push_back(entry);
  const std::size_t run_start = run_ends_.empty() ? 0 : run_ends_.back();
  if (entries_.size() - run_start == kRun) {
    std::sort(entries_.begin() + static_cast<std::ptrdiff_t>(run_start), entries_.end(),
              [this](const Entry& a, const Entry& b) { return before(a, b, *this); });
    run_ends_.push_back(entries_.size());
    // Two runs of the same length become one, so that the runs' lengths
    // halve from the first to the last and sort() has little left to merge.
    while (run_ends_.size() >= 2) {
      const std::size_t n = run_ends_.size();
      const std::size_t first = n >= 3 ? run_ends_[n - 3] : 0;
      if (run_ends_[n - 2] - first != run_ends_[n - 1] - run_ends_[n - 2]) break;
      merge_last_runs();
    }
  }
}

// Merges the last two runs into one.
void RowTable::merge_last_runs() {
  const std::size_t n = run_ends_.size();
  const auto at = [this](std::size_t i) {
    return entries_.begin() + static_cast<std::ptrdiff_t>(i);
  };
  std::inplace_merge(at(n >= 3 ? run_ends_[n - 3] : 0), at(run_ends_[n - 2]), at(run_ends_[n - 1]),
                     [this](const Entry& a, const Entry& b) { return before(a, b, *this); });
  run_ends_.erase(run_ends_.end() - 2);
}

void RowTable::add(std::optional<std::string_view> sort_title, std::string_view title,
                   std::string_view text) {
  key_.clear();
  if (sort_title) collator_.append_key(*sort_title, key_);
  add_keyed(key_, title, text);
}

void RowTable::add_keyed(std::string_view key, std::string_view title, std::string_view text) {
  const std::size_t most = 3 * kMaxVarint + key.size() + title.size() + text.size();
  char* const start = append_row(most);
  char* p = put_varint(start, std::uint64_t{key.size()} << 2 | kRecord);
  if (!key.empty()) std::memcpy(p, key.data(), key.size());
  p = put_field(p + key.size(), title);
  p = put_field(p, text);
  used_ -= most - static_cast<std::size_t>(p - start);  // give back what the lengths did not take
  listed(start, key);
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
  listed(start, key_);
}

// The order of the rows. Positions grow with the order of adding, so they
// break ties the way a stable sort would. A Null Title has an empty key,
// which sorts before every other key (none is empty). The heads are the
// keys' first 8 bytes as big-endian numbers, zeros past the keys' end: the
// same order as the keys' own where they differ; equal heads compare the
// whole keys.
bool RowTable::before(const Entry& a, const Entry& b, const RowTable& table) {
  if (a.head != b.head) return a.head < b.head;
  unsigned kind = 0;
  const std::string_view ka = key_of(table.at(a.position), kind);
  const std::string_view kb = key_of(table.at(b.position), kind);
  const int c = ka.compare(kb);  // char_traits<char> compares as unsigned char
  return c != 0 ? c < 0 : a.position < b.position;
}

void RowTable::sort() {
  const std::size_t n = entries_.size();
  const std::size_t last_run = run_ends_.empty() ? 0 : run_ends_.back();
  if (last_run < n) {
    std::sort(entries_.begin() + static_cast<std::ptrdiff_t>(last_run), entries_.end(),
              [this](const Entry& a, const Entry& b) { return before(a, b, *this); });
    run_ends_.push_back(n);
  }
  // The shortest runs first.
  while (run_ends_.size() > 1) merge_last_runs();
}

void RowTable::prefetch(std::size_t i, bool whole) const {
  if (i >= entries_.size()) return;
  const char* const row = at(entries_[i].position);
  if (!whole) {
    __builtin_prefetch(row);
    return;
  }
  // The lengths lie in its first line (but for a long key or title).
  unsigned kind = 0;
  const std::string_view key = key_of(row, kind);
  if (kind != kRecord) return;
  std::string_view title;
  std::string_view text;
  get_field(get_field(key.data() + key.size(), title), text);
  const char* const end = text.data() + text.size();
  for (const char* p = row + 64; p < end; p += 64) __builtin_prefetch(p);
}

StoredRow RowTable::operator[](std::size_t i) const {
  const char* row = at(entries_[i].position);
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
