#include "sources/access_table.h"

#include <mdbtools.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/platform/file_identity.h"
#include "common/platform/file_info.h"
#include "common/platform/mapped_file.h"
#include "common/platform/read_only_file.h"
#include "sources/export_errors.h"
#include "sources/jet4_text.h"
#include "sources/libmdb_messages.h"
#include "sources/source_files.h"

namespace xv::sources {

namespace {

// Row offsets in a page's row table carry flags in their top bits.
constexpr int kRowOffsetMask = 0x1fff;
// A memo value in a row: 4-byte length with flags, then where its data lies.
constexpr int kMemoOverhead = 12;
constexpr std::uint32_t kMemoLengthMask = 0x3fffffff;
constexpr std::size_t kRowsPerUnmap = 8192;
// Memo flags: the value follows the header, or lies in one long-value row,
// or in a chain of them each starting with the next one's page and row.
constexpr std::uint32_t kMemoInline = 0x80000000;
constexpr std::uint32_t kMemoSingleRow = 0x40000000;
constexpr std::size_t kChainLinkSize = 4;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::size_t utf8_characters(std::string_view utf8) {
  std::size_t n = 0;
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string shortest(double v) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// A date and time as Access stores it: days since 30 December 1899, the
// fraction the time of day. Shown as 2024-03-01, or 2024-03-01 14:30:00.
std::string date_time(double stored) {
  if (!std::isfinite(stored) || std::fabs(stored) > 3e6) return shortest(stored);
  const auto seconds_total = static_cast<long long>(std::llround(stored * 86400.0));
  long long days = seconds_total / 86400;
  long long seconds = seconds_total % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  // Civil date from days since 1970-01-01 (H. Hinnant's algorithm).
  long long z = days - 25569 + 719468;  // 25569: days from 1899-12-30 to 1970-01-01
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long day = doy - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yoe + era * 400 + (month <= 2);
  char text[96];
  if (seconds == 0) {
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", year, month, day);
  } else {
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", year, month, day,
                  seconds / 3600, seconds / 60 % 60, seconds % 60);
  }
  return text;
}

// A currency value: a 64-bit count of ten-thousandths, without trailing zeros.
std::string money(std::int64_t units) {
  const bool negative = units < 0;
  const auto magnitude =
      negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  std::string text = std::to_string(magnitude / 10000);
  std::string fraction = std::to_string(magnitude % 10000 + 10000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += "." + fraction;
  return negative ? "-" + text : text;
}

bool is_readable_type(int type) {
  switch (type) {
    case MDB_BINARY:
    case MDB_OLE:
      return false;
    default:
      return true;
  }
}

// The bytes of a memo that lies in a single row of a long-value page, found
// in the mapped file as libmdb finds them (mdb_find_pg_row, mdb_find_row)
// but without copying the page through its page buffers: seven copies of a
// 4 KiB page per memo. Null where anything is out of the ordinary (another
// kind of memo, page 0, a page past the end, an encrypted file, a row
// offset with flags or out of place): libmdb then reads it itself.
const char* single_row_memo(const MdbHandle* mdb, const void* mapping, std::size_t mapping_size,
                            void* row_page, int start, int size, std::size_t& length) {
  if (size < kMemoOverhead || mdb->f->db_key != 0) return nullptr;
  const auto memo = static_cast<std::uint32_t>(mdb_get_int32(row_page, start));
  if ((memo & kMemoInline) != 0 || (memo & kMemoSingleRow) == 0) return nullptr;
  const auto pg_row = static_cast<std::uint32_t>(mdb_get_int32(row_page, start + 4));
  const std::size_t page_number = pg_row >> 8;
  const std::size_t row = pg_row & 0xff;
  const auto page_size = static_cast<std::size_t>(mdb->fmt->pg_size);
  if (page_number == 0 || page_size == 0 || page_number + 1 > mapping_size / page_size) {
    return nullptr;
  }
  auto* const page = const_cast<char*>(static_cast<const char*>(mapping) + page_number * page_size);
  const std::size_t row_table = mdb->fmt->row_count_offset;
  if (row_table + 4 + 2 * row > page_size) return nullptr;
  const int row_start = mdb_get_int16(page, static_cast<int>(row_table + 2 + 2 * row));
  const int next =
      row == 0 ? static_cast<int>(page_size)
               : mdb_get_int16(page, static_cast<int>(row_table + 2 * row)) & kRowOffsetMask;
  if ((row_start & ~kRowOffsetMask) != 0 || row_start >= static_cast<int>(page_size) ||
      row_start > next || next > static_cast<int>(page_size)) {
    return nullptr;
  }
  length = static_cast<std::size_t>(next - row_start);
  return page + row_start;
}

}  // namespace

struct AccessTable::Handles {
  // The database file, mapped: libmdb reading from memory needs no seek,
  // read and fstat for every page it visits.
  // A file cut short under it reads as zeros instead of raising SIGBUS
  // (mapped_file.h); file_unchanged() tells.
  std::unique_ptr<MappedFile> mapped;
  void* mapping = nullptr;
  std::size_t mapping_size = 0;
  platform::ReadOnlyFile file;  // the file mapped, kept open to see whether it changes
  platform::FileInfo opened;    // what it was when it was mapped
  MdbHandle* mdb = nullptr;
  MdbTableDef* table = nullptr;
  std::vector<MdbColumn*> columns;  // the selected columns
  std::vector<int> column_numbers;  // their positions in the table
  std::vector<MdbField> fields;     // the current row, cracked
  std::vector<int> field_of;        // selected column -> index in fields, or -1
  std::vector<std::string> values;  // the current row's converted values
  std::size_t rows_read = 0;
  bool row_unreadable = false;  // the current row could not be cracked again
  // An Access 2000 (Jet 4) file, and libmdb converting text to UTF-8 (no
  // MDBICONV given): long values may be converted here (jet4_text.h).
  bool plain_utf8 = false;
  LibmdbMessages messages;  // what libmdb printed while it read
};

AccessTable::AccessTable() : handles_(std::make_unique<Handles>()) {}

AccessTable::~AccessTable() { close(); }

void AccessTable::close() {
  const LibmdbMessages::Catch caught(handles_->messages);
  if (handles_->table != nullptr) {
    mdb_free_tabledef(handles_->table);
    handles_->table = nullptr;
  }
  if (handles_->mdb != nullptr) {
    mdb_close(handles_->mdb);
    handles_->mdb = nullptr;
  }
  handles_->mapped.reset();
  handles_->mapping = nullptr;
  handles_->file.close();
  handles_->columns.clear();
  handles_->column_numbers.clear();
  handles_->fields.clear();
  handles_->field_of.clear();
  handles_->values.clear();
  table_name_.clear();
  column_names_.clear();
}

ExportResult AccessTable::open_database(const std::string& path) {
  close();
  database_path_ = path;
  if (ExportResult opened = open_source_file(path, handles_->file); !opened.ok()) return opened;
  const auto opened = handles_->file.info();
  if (!opened || opened->size == 0) {
    close();
    return not_a_database_error(path);
  }
  handles_->opened = *opened;
  handles_->mapping_size = static_cast<std::size_t>(opened->size);
  handles_->mapped = std::make_unique<MappedFile>();
  if (!handles_->mapped->map(handles_->file.descriptor(), handles_->mapping_size, path).ok()) {
    close();
    return cannot_open_error(path);
  }
  void* const mapping = const_cast<char*>(handles_->mapped->bytes().data());
  handles_->mapping = mapping;
  const LibmdbMessages::Catch caught(handles_->messages);
  const std::size_t failed_before = handles_->messages.failed_reads();
  handles_->mdb = mdb_open_buffer(mapping, handles_->mapping_size, MDB_NOFLAGS);
  if (handles_->mdb == nullptr) {
    close();
    return not_a_database_error(path);
  }
  handles_->plain_utf8 =
      handles_->mdb->f->jet_version == MDB_VER_JET4 && std::getenv("MDBICONV") == nullptr;
  if (mdb_read_catalog(handles_->mdb, MDB_TABLE) == nullptr) {
    close();
    return not_a_database_error(path);
  }
  if (handles_->messages.failed_reads() != failed_before) {
    close();
    return damaged_database_error(path);  // a catalog read in part would hide tables
  }
  failed_name_.clear();
  return {};
}

std::uint16_t AccessTable::lang_id() const {
  return handles_->mdb == nullptr ? 0 : handles_->mdb->f->lang_id;
}

bool AccessTable::is_database_file(const std::string& path) const {
  return names_open_file(path, handles_->file.descriptor());
}

bool AccessTable::file_unchanged() const {
  const Handles& h = *handles_;
  return h.mapped && !h.mapped->cut_short() && h.file.info() == h.opened;
}

ExportResult AccessTable::open_table(std::string_view name,
                                     const std::vector<std::string>& columns) {
  Handles& h = *handles_;
  const LibmdbMessages::Catch caught(h.messages);
  failed_name_ = std::string(name);
  if (h.mdb == nullptr || h.mdb->catalog == nullptr) {
    return table_not_found_error(failed_name_, database_path_);
  }

  MdbCatalogEntry* entry = nullptr;
  for (guint i = 0; i < h.mdb->catalog->len; ++i) {
    auto* candidate = static_cast<MdbCatalogEntry*>(g_ptr_array_index(h.mdb->catalog, i));
    if (candidate->object_type == MDB_TABLE && equal_ignoring_case(candidate->object_name, name)) {
      entry = candidate;
      break;
    }
  }
  if (entry == nullptr) return table_not_found_error(failed_name_, database_path_);
  h.table = mdb_read_table(entry);
  table_name_ = entry->object_name;
  if (h.table == nullptr || mdb_read_columns(h.table) == nullptr) {
    failed_name_.clear();
    return read_failed();
  }

  for (const std::string& wanted : columns) {
    int found = -1;
    for (guint i = 0; i < h.table->columns->len; ++i) {
      auto* column = static_cast<MdbColumn*>(g_ptr_array_index(h.table->columns, i));
      if (equal_ignoring_case(column->name, wanted)) {
        found = static_cast<int>(i);
        break;
      }
    }
    if (found < 0) {
      failed_name_ = wanted;
      return access_column_not_found_error(failed_name_, table_name_, database_path_);
    }
    auto* column =
        static_cast<MdbColumn*>(g_ptr_array_index(h.table->columns, static_cast<guint>(found)));
    column_names_.emplace_back(column->name);
    if (!is_readable_type(column->col_type)) {
      failed_name_ = column->name;
      return column_not_text_error(failed_name_, table_name_, database_path_);
    }
    h.columns.push_back(column);
    h.column_numbers.push_back(found);
  }
  h.fields.resize(std::max<std::size_t>(h.table->num_cols, 1));
  h.field_of.assign(columns.size(), -1);
  h.values.resize(columns.size());
  mdb_rewind_table(h.table);
  failed_name_.clear();
  return {};
}

ExportResult AccessTable::read_failed() const {
  return read_failed_error(failed_name_, table_name_, database_path_, rows_read(), row_count());
}

std::size_t AccessTable::rows_read() const { return handles_->rows_read; }

std::size_t AccessTable::failed_reads() const { return handles_->messages.failed_reads(); }

std::size_t AccessTable::row_count() const {
  return handles_->table == nullptr ? 0 : handles_->table->num_rows;
}

bool AccessTable::next_row() {
  Handles& h = *handles_;
  const LibmdbMessages::Catch caught(h.messages);
  if (h.table == nullptr || !mdb_fetch_row(h.table)) return false;
  ++h.rows_read;
  // Let go of the pages visited so far: they stay in the page cache, but a
  // large database would otherwise count in full towards the process's
  // memory. libmdb keeps its current page in its own buffer.
  if (h.rows_read % kRowsPerUnmap == 0) h.mapped->drop_pages();
  // mdb_fetch_row has cracked the row it stopped at (the one before
  // cur_row on the current page) but keeps only the bound values; crack it
  // again for the null mask and the value positions.
  int start = 0;
  size_t size = 0;
  std::fill(h.field_of.begin(), h.field_of.end(), -1);
  // A row that cannot be found or cracked again is a read failure of its
  // values (value()), not a row of Nulls.
  h.row_unreadable =
      mdb_find_row(h.mdb, static_cast<int>(h.table->cur_row) - 1, &start, &size) != 0;
  if (h.row_unreadable) return true;
  const int count = mdb_crack_row(h.table, start & kRowOffsetMask, size, h.fields.data());
  h.row_unreadable = count < 0;
  for (int f = 0; f < count; ++f) {
    for (std::size_t i = 0; i < h.column_numbers.size(); ++i) {
      if (h.fields[static_cast<std::size_t>(f)].colnum == h.column_numbers[i]) h.field_of[i] = f;
    }
  }
  return true;
}

std::optional<std::string_view> AccessTable::value(std::size_t i, ExportResult& failure) {
  Handles& h = *handles_;
  if (h.row_unreadable) {
    failed_name_ = h.columns[i]->name;
    failure = read_failed();
    return std::nullopt;
  }
  if (h.field_of[i] < 0) return std::nullopt;  // a row written before the column existed
  const MdbField& field = h.fields[static_cast<std::size_t>(h.field_of[i])];
  std::string& out = h.values[i];
  out.clear();
  const MdbColumn* column = h.columns[i];
  // A Yes/No column keeps its value in the row's null mask: set is Yes.
  if (column->col_type == MDB_BOOL) return out = field.is_null ? "FALSE" : "TRUE";
  if (field.is_null) return std::nullopt;
  if (field.siz <= 0) return std::string_view(out);
  if (column->col_type != MDB_TEXT && column->col_type != MDB_MEMO) {
    if (!number_value(h.mdb->pg_buf, field.start, field.siz, column->col_type, out)) {
      failed_name_ = column->name;
      failure = read_failed();
      return std::nullopt;
    }
    return std::string_view(out);
  }

  // libmdb converts into a buffer of the handle's bind size and silently
  // cuts what does not fit. Every stored byte yields at most two bytes of
  // UTF-8 (one compressed byte -> U+0001..U+00FF; two bytes of UTF-16 -> at
  // most three), so twice the stored length always fits.
  std::size_t stored = static_cast<std::size_t>(field.siz);  // bytes of the value
  if (column->col_type == MDB_MEMO) {
    stored = field.siz < kMemoOverhead
                 ? 0
                 : static_cast<std::uint32_t>(mdb_get_int32(h.mdb->pg_buf, field.start)) &
                       kMemoLengthMask;
  }
  const std::size_t bind_size = 2 * std::max<std::size_t>(stored, field.siz) + 16;
  mdb_set_bind_size(h.mdb, bind_size);
  const LibmdbMessages::Catch caught(h.messages);
  const std::size_t failed_before = h.messages.failed_reads();
  std::size_t memo_length = 0;
  const char* const memo = column->col_type != MDB_MEMO
                               ? nullptr
                               : single_row_memo(h.mdb, h.mapping, h.mapping_size, h.mdb->pg_buf,
                                                 field.start, field.siz, memo_length);
  // What libmdb's conversion gives for the text (mdb_col_to_string hands a
  // Text value to the same conversion as a memo's bytes), made here without
  // iconv where the text is plain (jet4_text_to_utf8); otherwise libmdb's.
  const auto* const stored_text =
      column->col_type == MDB_TEXT ? static_cast<const unsigned char*>(h.mdb->pg_buf) + field.start
                                   : reinterpret_cast<const unsigned char*>(memo);
  const std::size_t stored_length =
      column->col_type == MDB_TEXT ? static_cast<std::size_t>(field.siz) : memo_length;
  std::size_t characters = 0;
  const bool converted_here = stored_text != nullptr && h.plain_utf8 &&
                              jet4_text_to_utf8(stored_text, stored_length, out, &characters) &&
                              out.size() + 1 < bind_size;
  if (!converted_here) {
    out.clear();
    char* text = nullptr;
    if (memo != nullptr) {
      // libmdb's own conversion of those bytes, as mdb_col_to_string makes it.
      text = static_cast<char*>(g_malloc(bind_size));
      mdb_unicode2ascii(h.mdb, memo, memo_length, text, bind_size);
    } else {
      text = mdb_col_to_string(h.mdb, h.mdb->pg_buf, field.start, column->col_type, field.siz);
    }
    if (text != nullptr && h.messages.failed_reads() != failed_before) {
      // A memo whose pages could not all be read: libmdb gives what it found.
      g_free(text);
      text = nullptr;
    }
    if (text == nullptr) {
      failed_name_ = column->name;
      failure = read_failed();
      return std::nullopt;
    }
    out.assign(text, std::strlen(text));
    g_free(text);
    characters = utf8_characters(out);
  }
  const std::size_t length = out.size();
  if (3 * characters + 2 < stored) {
    // Each character takes at most three stored bytes (a compression switch
    // and two bytes of UTF-16, after the 2-byte compression mark); fewer
    // characters than that means libmdb could not follow the
    // value to all of its pages (a damaged or truncated file) and gave
    // what it found.
    failed_name_ = column->name;
    failure = read_failed();
    return std::nullopt;
  }
  if (length + 1 >= bind_size) {
    failed_name_ = column->name;
    failure = value_cut_error(failed_name_, table_name_, database_path_);
  }
  return std::string_view(out);
}

std::optional<std::string_view> AccessTable::plain_stored_memo(std::size_t i) {
  Handles& h = *handles_;
  if (!h.plain_utf8 || h.row_unreadable || h.field_of[i] < 0) return std::nullopt;
  const MdbField& field = h.fields[static_cast<std::size_t>(h.field_of[i])];
  if (h.columns[i]->col_type != MDB_MEMO || field.is_null || field.siz < kMemoOverhead) {
    return std::nullopt;
  }
  // The checks value() makes of what it converts: a UTF-8 form that fits
  // the bind size (each stored byte gives at most two bytes), and enough
  // characters for the stored length.
  const std::size_t stored =
      static_cast<std::uint32_t>(mdb_get_int32(h.mdb->pg_buf, field.start)) & kMemoLengthMask;
  std::size_t length = 0;
  const char* const memo = single_row_memo(h.mdb, h.mapping, h.mapping_size, h.mdb->pg_buf,
                                           field.start, field.siz, length);
  std::size_t characters = 0;
  if (memo == nullptr || length > std::max<std::size_t>(stored, field.siz) + 7 ||
      !jet4_text_is_plain(reinterpret_cast<const unsigned char*>(memo), length, characters) ||
      3 * characters + 2 < stored) {
    return std::nullopt;
  }
  return std::string_view(memo, length);
}

// A value of a column that is neither Text nor Memo, as Access shows it:
// numbers without needless decimals, dates as 2024-03-01 (with the time
// when there is one); GUIDs and decimals as libmdb writes them.
bool AccessTable::number_value(void* page, int start, int size, int type, std::string& out) {
  const auto* p = static_cast<const unsigned char*>(page) + start;
  const auto need = [&](int n) { return size >= n; };
  switch (type) {
    case MDB_BYTE:
      if (!need(1)) return false;
      out = std::to_string(p[0]);
      return true;
    case MDB_INT:
      if (!need(2)) return false;
      out = std::to_string(static_cast<std::int16_t>(mdb_get_int16(page, start)));
      return true;
    case MDB_LONGINT:
    case MDB_COMPLEX:
      if (!need(4)) return false;
      out = std::to_string(static_cast<std::int32_t>(mdb_get_int32(page, start)));
      return true;
    case MDB_FLOAT:
      if (!need(4)) return false;
      out = shortest(mdb_get_single(page, start));
      return true;
    case MDB_DOUBLE:
      if (!need(8)) return false;
      out = shortest(mdb_get_double(page, start));
      return true;
    case MDB_DATETIME:
      if (!need(8)) return false;
      out = date_time(mdb_get_double(page, start));
      return true;
    case MDB_MONEY: {
      if (!need(8)) return false;
      std::uint64_t units = 0;
      for (int b = 7; b >= 0; --b) units = units << 8 | p[b];
      out = money(static_cast<std::int64_t>(units));
      return true;
    }
    default: {
      Handles& h = *handles_;
      mdb_set_bind_size(h.mdb, 256);
      const LibmdbMessages::Catch caught(h.messages);
      char* text = mdb_col_to_string(h.mdb, page, start, type, size);
      if (text == nullptr) return false;
      out = text;
      g_free(text);
      return true;
    }
  }
}

std::string AccessTable::stored_value(std::size_t i) {
  Handles& h = *handles_;
  if (h.row_unreadable || h.field_of[i] < 0 || IS_JET3(h.mdb)) return {};
  const MdbField& field = h.fields[static_cast<std::size_t>(h.field_of[i])];
  if (field.is_null || field.siz <= 0) return {};
  const char* page = reinterpret_cast<const char*>(h.mdb->pg_buf);
  if (h.columns[i]->col_type != MDB_MEMO) {
    return std::string(page + field.start, static_cast<std::size_t>(field.siz));
  }
  if (field.siz < kMemoOverhead) return {};

  const LibmdbMessages::Catch caught(h.messages);
  const auto memo = static_cast<std::uint32_t>(mdb_get_int32(h.mdb->pg_buf, field.start));
  if (memo & kMemoInline) {
    return std::string(page + field.start + kMemoOverhead,
                       static_cast<std::size_t>(field.siz - kMemoOverhead));
  }
  const std::size_t length = memo & kMemoLengthMask;
  int pg_row = static_cast<int>(mdb_get_int32(h.mdb->pg_buf, field.start + 4));
  std::string stored;
  // Every row of the chain adds at least one byte, so a chain that loops
  // ends at the length.
  while (pg_row != 0 && stored.size() < length) {
    void* buf = nullptr;
    int start = 0;
    size_t size = 0;
    if (mdb_find_pg_row(h.mdb, pg_row, &buf, &start, &size) != 0) return {};
    const char* row = static_cast<const char*>(buf) + start;
    if (memo & kMemoSingleRow) return std::string(row, size);
    if (size <= kChainLinkSize) break;
    stored.append(row + kChainLinkSize, size - kChainLinkSize);
    pg_row = static_cast<int>(mdb_get_int32(buf, start));
  }
  return stored;
}

}  // namespace xv::sources
