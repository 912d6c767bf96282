#include "sources/dictionary_export.h"

#include <cerrno>
#include <new>
#include <stdexcept>

#include "common/cp1250.h"
#include "common/platform/atomic_file.h"
#include "common/platform/file_info.h"
#include "sources/access_table.h"
#include "sources/collation.h"
#include "sources/export_errors.h"
#include "sources/record_output.h"
#include "sources/row_table.h"
#include "sources/source_files.h"
#include "sources/source_kind.h"
#include "sources/source_rows.h"
#include "sources/stored_text.h"
#include "sources/table_rows.h"

namespace xv::sources {

namespace {

// The query the Access export stands for:
//   SELECT Titlelexon, Textlexon FROM dictionary ORDER BY title
constexpr const char* kTable = "dictionary";
enum Column : std::size_t { kTitleLexon, kTextLexon, kTitle };
constexpr std::size_t kProgressEvery = 4096;
constexpr std::size_t kSignatureBytes = 128;

ExportResult success() {
  ExportResult result;
  return result;
}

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
ExportResult read_error(ExportResult failure, const AccessTable& table) {
  return table.file_unchanged() ? std::move(failure) : table.read_failed();
}

// Hands the current row of the Access table to `sink`; a failure when one
// of its values cannot be read.
ExportResult add_access_row(AccessTable& table, RowSink& sink, ExportResult& counts) {
  ExportResult failure;
  const auto sort_title = table.value(kTitle, failure);
  if (!failure.ok()) return read_error(std::move(failure), table);
  if (const auto stored_text = table.plain_stored_memo(kTextLexon)) {
    // Converted on the other thread straight from its stored form; no
    // surrogate in it, so nothing of it was written as "??" by libmdb.
    const auto title_value = table.value(kTitleLexon, failure);
    if (!failure.ok()) return read_error(std::move(failure), table);
    sink.add_stored_text(sort_title, title_value, *stored_text);
    if (title_value) count_libmdb_substitutions(table, kTitleLexon, *title_value, counts);
    return success();
  }
  const auto text_value = table.value(kTextLexon, failure);
  if (!failure.ok()) return read_error(std::move(failure), table);
  const auto title_value = table.value(kTitleLexon, failure);
  if (!failure.ok()) return read_error(std::move(failure), table);
  sink.add(sort_title, title_value, text_value);
  if (title_value && text_value) {
    count_libmdb_substitutions(table, kTitleLexon, *title_value, counts);
    count_libmdb_substitutions(table, kTextLexon, *text_value, counts);
  }
  return success();
}

// Reads every row of the Access table into `rows`.
ExportResult read_access_rows(AccessTable& table, RowTable& rows, ExportResult& counts,
                              const ExportProgress& progress) {
  const std::size_t total = table.row_count();
  rows.reserve(total);
  // libmdb reads the rows on this thread while another converts them and
  // makes their sort keys.
  RowSink sink(rows, counts);
  sink.in_background();
  std::size_t added = 0;
  while (table.next_row()) {
    if (ExportResult failed = add_access_row(table, sink, counts); !failed.ok()) return failed;
    ++added;
    if (progress && added % kProgressEvery == 0 && !progress(added, total)) {
      return cancelled_error();
    }
  }
  sink.finish();
  if (progress && !progress(added, total)) return cancelled_error();
  // libmdb ends a table quietly at a page it cannot read; a damaged file
  // must not pass for a shorter dictionary, nor one that another program
  // changed while it was read for a consistent one.
  if (table.rows_read() != total || table.failed_reads() != 0 || !table.file_unchanged()) {
    return table.read_failed();
  }
  return success();
}

// Refuses an output that is a folder or names the source; opens the
// temporary file the output is written to.
ExportResult open_output(const std::string& output_path, bool names_source, AtomicFile& file,
                         std::vector<std::string>& removed_leftovers) {
  if (output_path.empty() || platform::is_directory(output_path)) {
    return output_error(EISDIR, output_path);
  }
  // Replacing a name of the source would destroy it.
  if (names_source) return output_is_database_error(output_path);
  const Status opened = file.open(output_path);
  removed_leftovers = file.removed_leftovers();
  if (!opened) return output_error(opened.error_number(), output_path);
  return success();
}

ExportResult write_error(const Status& failed, const std::string& output_path) {
  return output_error(failed.error_number() != 0 ? failed.error_number() : EIO, output_path);
}

// Sorts the rows and writes them; stops at the first row with a Null (what
// went before it is written all the same: it shows on a standard output).
ExportResult write_rows(AtomicFile& file, RowTable& rows, const std::string& title_column,
                        const std::string& text_column, const std::string& output_path) {
  rows.sort();
  RecordOutput out(file.file());
  ExportResult result;
  // The rows lie where they were read, in another order: each is fetched
  // from memory ahead of its turn, its first line 16 rows ahead, the rest
  // (whose length that line tells) 8 rows ahead.
  constexpr std::size_t kNear = 8;
  constexpr std::size_t kFar = 16;
  for (std::size_t i = 0; i < kFar; ++i) rows.prefetch(i, false);
  for (std::size_t i = 0; i < kNear; ++i) rows.prefetch(i, true);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows.prefetch(i + kFar, false);
    rows.prefetch(i + kNear, true);
    const StoredRow row = rows[i];
    if (row.null != NullField::none) {
      static_cast<void>(out.finish());
      return null_error(row, row.null == NullField::text ? text_column : title_column);
    }
    if (!out.add(row.title, row.text)) return write_error(out.status(), output_path);
    ++result.records;
  }
  if (!out.finish()) return write_error(out.status(), output_path);
  if (const Status committed = file.commit(); !committed) {
    return output_error(committed.error_number(), output_path);
  }
  return result;
}

ExportResult finish(ExportResult written, ExportResult& read) {
  read.records = written.records;
  return std::move(read);
}

ExportResult run_access_export(const ExportRequest& request,
                               std::vector<std::string>& removed_leftovers) {
  const std::string& database_path = request.source_path;
  const std::string& output_path = request.output_path;
  AccessTable table;
  ExportResult database = table.open_database(database_path);
  if (database.error_number == kUnrecognizedFormat) {
    SourceFiles files;
    if (files.open(database_path).ok()) {
      if (const Status signature = check_signature(SourceKind::access, database_path,
                                                   files.first_bytes(kSignatureBytes));
          !signature) {
        return wrong_kind_error(signature.message());
      }
    }
  }
  if (!database.ok()) return database;

  AtomicFile file;
  if (ExportResult opened =
          open_output(output_path, table.is_database_file(output_path), file, removed_leftovers);
      !opened.ok()) {
    return opened;
  }
  if (ExportResult opened = table.open_table(kTable, {"titlelexon", "textLexon", "title"});
      !opened.ok()) {
    return read_error(std::move(opened), table);
  }

  TitleCollator collator;
  if (Status opened = collator.open(collation_locale(table.lang_id())); !opened) {
    return export_error(51, std::move(opened));
  }
  RowTable rows(collator);
  ExportResult read;
  if (ExportResult failed = read_access_rows(table, rows, read, request.progress); !failed.ok()) {
    return failed;
  }
  ExportResult written = write_rows(file, rows, table.column_name(kTitleLexon),
                                    table.column_name(kTextLexon), output_path);
  if (!written.ok()) return written;
  table.close();
  return finish(std::move(written), read);
}

ExportResult run_source_export(SourceKind kind, const ExportRequest& request,
                               std::vector<std::string>& removed_leftovers) {
  const std::string& path = request.source_path;
  SourceFiles files;
  if (ExportResult opened = files.open(path); !opened.ok()) return opened;
  if (const Status signature = check_signature(kind, path, files.first_bytes(kSignatureBytes));
      !signature) {
    return wrong_kind_error(signature.message());
  }
  for (const std::string& companion : companion_files(kind, path)) {
    files.watch_if_present(companion);
  }
  AtomicFile file;
  if (ExportResult opened = open_output(request.output_path, files.is_one_of(request.output_path),
                                        file, removed_leftovers);
      !opened.ok()) {
    return opened;
  }
  TitleCollator collator;
  if (Status opened = collator.open(collation_locale(request.sort.value_or(SortOrder::general)));
      !opened) {
    return export_error(51, std::move(opened));
  }
  RowTable rows(collator);
  ExportResult read;
  RowSink sink(rows, read);
  SourceColumns columns;
  if (ExportResult failed =
          read_source_rows(SourceRead{path, kind, &files, request.progress}, sink, read, columns);
      !failed.ok()) {
    return failed;
  }
  if (!files.unchanged()) return changed_error(path);
  ExportResult written = write_rows(file, rows, columns.title, columns.text, request.output_path);
  if (!written.ok()) return written;
  return finish(std::move(written), read);
}

ExportResult run_export(const ExportRequest& request, std::vector<std::string>& removed_leftovers) {
  const SourceKind kind = source_kind_from_extension(request.source_path);
  if (kind == SourceKind::access) {
    if (request.sort) return sort_usage_error(request.source_path);
    return run_access_export(request, removed_leftovers);
  }
  return run_source_export(kind, request, removed_leftovers);
}

}  // namespace

ExportResult export_dictionary(const ExportRequest& request) {
  std::vector<std::string> removed_leftovers;
  ExportResult result;
  try {
    result = run_export(request, removed_leftovers);
  } catch (const std::bad_alloc&) {
    result = export_error(7, Status::io("Out of memory"));
  } catch (const std::exception& e) {
    result = export_error(51, Status::io(std::string("Internal error: ") + e.what()));
  }
  result.removed_leftovers = std::move(removed_leftovers);
  return result;
}

ExportResult export_dictionary(const std::string& source_path, const std::string& output_path,
                               const ExportProgress& progress) {
  return export_dictionary(ExportRequest{source_path, output_path, std::nullopt, progress});
}

}  // namespace xv::sources
