#include "tabulo/export/dictionary_export.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "common/cp1250.h"
#include "common/platform/atomic_file.h"
#include "format/packed_record.h"
#include "tabulo/export/access_table.h"
#include "tabulo/export/collation.h"
#include "tabulo/export/export_errors.h"
#include "tabulo/export/row_store.h"
#include "tabulo/export/stored_text.h"

namespace xv::tabulo {

namespace {

// The query the export stands for:
//   SELECT Titlelexon, Textlexon FROM dictionary ORDER BY title
constexpr const char* kTable = "dictionary";
enum Column : std::size_t { kTitleLexon, kTextLexon, kTitle };
constexpr std::size_t kProgressEvery = 4096;
constexpr std::size_t kOutputBuffer = std::size_t{1} << 20;

// Counts the characters of an exported value that libmdb itself delivered
// as '?': it turns each UTF-16 surrogate into a '?' of its own, so an emoji
// arrives as "??". The stored value tells them from question marks.
void count_libmdb_substitutions(AccessTable& table, std::size_t column, std::string_view utf8,
                                ExportResult& result) {
  if (utf8.find('?') == std::string_view::npos) return;
  const Surrogates lost = count_surrogates(table.stored_value(column));
  result.substitutions += lost.pairs + lost.lone;
  result.wide_substitutions += lost.pairs;
}

// A failure while the database is read; when the file has changed under
// the reading (cut short, or written to), the failure is that change.
ExportResult read_error(AccessStatus status, const std::string& database_path,
                        const AccessTable& table) {
  return database_error(table.file_unchanged() ? status : AccessStatus::read_failed, database_path,
                        table);
}

// Reads every row, converting the exported values to Windows-1250 and
// collecting the sort keys of Title.
ExportResult read_rows(AccessTable& table, const std::string& database_path, RowStore& rows,
                       TitleOrder& order, const ExportProgress& progress) {
  ExportResult result;
  result.ok = true;
  const std::size_t total = table.row_count();
  std::string title;
  std::string text;
  AccessStatus status = AccessStatus::ok;
  const auto failed = [&] { return status != AccessStatus::ok; };
  while (table.next_row()) {
    const auto sort_title = table.value(kTitle, status);
    if (failed()) return read_error(status, database_path, table);
    order.add(sort_title);
    const auto text_value = table.value(kTextLexon, status);
    if (failed()) return read_error(status, database_path, table);
    const auto title_value = table.value(kTitleLexon, status);
    if (failed()) return read_error(status, database_path, table);
    // Text is checked before title, as the rows are read.
    if (!text_value || !title_value) {
      rows.add_null(text_value ? NullField::title : NullField::text, sort_title);
    } else {
      title.clear();
      text.clear();
      result.substitutions += utf8_to_cp1250(*title_value, title).substitutions;
      result.substitutions += utf8_to_cp1250(*text_value, text).substitutions;
      count_libmdb_substitutions(table, kTitleLexon, *title_value, result);
      count_libmdb_substitutions(table, kTextLexon, *text_value, result);
      rows.add(title, text);
    }
    if (progress && rows.size() % kProgressEvery == 0) progress(rows.size(), total);
  }
  if (progress) progress(rows.size(), total);
  // libmdb ends a table quietly at a page it cannot read; a damaged file
  // must not pass for a shorter dictionary, nor one that another program
  // changed while it was read for a consistent one.
  if (table.rows_read() != total || table.failed_reads() != 0 || !table.file_unchanged()) {
    return database_error(AccessStatus::read_failed, database_path, table);
  }
  return result;
}

// Writes the rows in Title order; stops at the first row with a Null.
ExportResult write_rows(std::FILE* out, const RowStore& rows,
                        const std::vector<std::uint32_t>& order, const AccessTable& table,
                        const std::string& output_path) {
  ExportResult result;
  result.ok = true;
  for (const std::uint32_t index : order) {
    const StoredRow& row = rows[index];
    if (row.null == NullField::text) return null_error(row, table.column_name(kTextLexon));
    if (row.null == NullField::title) return null_error(row, table.column_name(kTitleLexon));
    errno = 0;  // a stream can fail without a system call failing now
    if (!write_packed_record(out, row.first, row.second)) {
      return output_error(errno != 0 ? errno : EIO, output_path);
    }
    ++result.records;
  }
  return result;
}

ExportResult run_export(const std::string& database_path, const std::string& output_path,
                        const ExportProgress& progress) {
  AccessTable table;
  AccessStatus status = table.open_database(database_path);
  if (status != AccessStatus::ok) return database_error(status, database_path, table);

  struct stat info {};
  if (output_path.empty() || (::stat(output_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
    return output_error(EISDIR, output_path);
  }
  // Replacing a name of the database would destroy it.
  if (table.is_database_file(output_path)) return output_is_database_error(output_path);
  AtomicFile file;
  if (const Status opened = file.open(output_path); !opened) {
    return output_error(opened.error_number(), output_path);
  }
  std::FILE* const out = file.stream();
  if (out == nullptr) return output_error(file.status().error_number(), output_path);
  std::setvbuf(out, nullptr, _IOFBF, kOutputBuffer);

  status = table.open_table(kTable, {"titlelexon", "textLexon", "title"});
  if (status != AccessStatus::ok) return read_error(status, database_path, table);

  RowStore rows;
  TitleOrder order(collation_locale(table.lang_id()));
  ExportResult read = read_rows(table, database_path, rows, order, progress);
  if (!read.ok) return read;

  ExportResult written = write_rows(out, rows, order.order(), table, output_path);
  if (!written.ok) return written;
  table.close();
  if (const Status committed = file.commit(); !committed) {
    return output_error(committed.error_number(), output_path);
  }
  written.substitutions = read.substitutions;
  written.wide_substitutions = read.wide_substitutions;
  return written;
}

}  // namespace

ExportResult export_dictionary(const std::string& database_path, const std::string& output_path,
                               const ExportProgress& progress) {
  try {
    return run_export(database_path, output_path, progress);
  } catch (const std::bad_alloc&) {
    return export_error(7, "Out of memory");
  } catch (const std::exception& e) {
    return export_error(51, std::string("Internal error: ") + e.what());
  }
}

}  // namespace xv::tabulo
