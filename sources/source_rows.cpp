/*
 * Dispatches a source to the reader for its kind and feeds every row into a RowSink. CSV/TSV,
 * SQLite and spreadsheets pass a header row and then data rows through TableRows. dictd and
 * StarDict entries go through EntryRows, which cuts long definitions and adds headword/text rows
 * itself. A Progress object counts rows, calls the caller's callback every kProgressEvery rows and
 * once at the end, and a false answer stops the reader. Each read's outcome is checked in a fixed
 * order so that a stop is reported ahead of the reader status it caused, and the encoding note and
 * dictionary info reach the result only on success.
 */
#include "sources/source_rows.h"

#include <algorithm>

#include "common/cp1250.h"
#include "format/key_index.h"
#include "sources/delimited_text.h"
#include "sources/export_errors.h"
#include "sources/sqlite_table.h"

#include "sources/formats/dictd.h"
#include "sources/formats/spreadsheet.h"
#include "sources/formats/stardict.h"

namespace xv::sources {

namespace {

constexpr const char* kTable = "Dictionary";
// With a callback set, it runs at rows 4096, 8192 and so on, then once more from finish().
constexpr std::size_t kProgressEvery = 4096;
// Texts cut to fit are named one by one up to this many, then counted.
constexpr std::size_t kCutNotes = 10;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// A read that failed in the system (the Status says where and why).
ExportResult changed_or(const Status& status) { return export_error(3049, status); }

// Progress every so many rows. row() and finish() return false once the
// callback has asked to stop (and stopped() then says so).
class Progress {
 public:
  Progress(const ExportProgress& progress, std::size_t total)
      : progress_(progress), total_(total) {}
  bool row() {
    // Rows are counted only when a callback exists, and stopped_ is never reset, so after one stop
    // every later call returns false.
    if (progress_ && ++rows_ % kProgressEvery == 0 && !progress_(rows_, total_)) stopped_ = true;
    return !stopped_;
  }
  bool finish() {
    // The total reported is never below the rows reached: an estimate of 10 with 12 rows read
    // reports 12 of 12.
    if (progress_ && !progress_(rows_, std::max(total_, rows_))) stopped_ = true;
    return !stopped_;
  }
  bool stopped() const { return stopped_; }
  void set_total(std::size_t total) { total_ = total; }

 private:
  // Only a reference is held, so the SourceRead's callback must outlive this Progress.
  const ExportProgress& progress_;
  std::size_t total_;
  std::size_t rows_ = 0;
  bool stopped_ = false;
};

// How a table source's read ended, checked in this order: stopped by the
// caller, the table's own failure (a missing column, a Null), the reader's
// failure, no header row, stopped at the last progress call. Ok otherwise,
// and then the columns the header named are in `columns`.
ExportResult table_read_end(Progress& progress, const TableRows& table, const Status& read,
                            bool header_seen, const std::string& no_header,
                            SourceColumns& columns) {
  // A stop comes first because the reader then ends with a status of its own that is not a real
  // failure.
  if (progress.stopped()) return cancelled_error();
  if (!table.failure().ok()) return table.failure();
  if (!read.ok()) {
    // System read failures become error 3049 with the reader's Status; anything else is a format
    // error carrying the reader's message.
    if (read.is(StatusKind::io)) return changed_or(read);
    return format_error(read.message());
  }
  if (!header_seen) return format_error(no_header);
  // The final callback runs only after an otherwise complete read, so a stop here still cancels
  // the export.
  if (!progress.finish()) return cancelled_error();
  columns.title = table.title_column();
  columns.text = table.text_column();
  return {};
}

ExportResult read_delimited_rows(const SourceRead& read, RowSink& sink, ExportResult& result,
                                 SourceColumns& columns) {
  const bool csv = read.kind == SourceKind::csv;
  TableRows table(sink, "the file " + quoted(read.path));
  DelimitedRead text;
  bool header_seen = false;
  Progress progress(read.progress, 0);
  const DelimitedRowFn on_row = [&](std::span<const Cell> cells, std::size_t) {
    if (!header_seen) {
      header_seen = true;
      std::vector<std::string> names;
      // A Null header cell is named by the two characters \N.
      for (const Cell& cell : cells) names.emplace_back(cell.value_or("\\N"));
      // The first pass counted the lines: about as many rows follow.
      const std::size_t rows_ahead = text.lines > 0 ? text.lines - 1 : 0;
      sink.reserve(rows_ahead);
      progress.set_total(rows_ahead);
      // The header's result decides whether reading goes on.
      return table.header(names);
    }
    // Only the progress callback decides whether to go on here; the table's failure is checked
    // after the read ends.
    table.row(cells);
    return progress.row();
  };
  const Status status = read_delimited(read.files->fd(), read.path,
                                       csv ? Delimiter::csv : Delimiter::tsv, on_row, text);
  ExportResult ended = table_read_end(
      progress, table, status, header_seen,
      quoted(read.path) + " is empty: it has no header row naming its columns", columns);
  // The encoding note is added only when the whole read succeeded.
  if (ended.ok()) result.notes.push_back(read.path + ": " + describe_encoding(text));
  return ended;
}

ExportResult read_sqlite_rows(const SourceRead& read, RowSink& sink, SourceColumns& columns) {
  // A database is always read from the one table named by kTable.
  TableRows table(sink, "table " + quoted(kTable) + " in the database " + quoted(read.path));
  Progress progress(read.progress, 0);
  ExportResult read_result = read_sqlite_table(
      read.path, kTable, SqliteRead{},
      [&](const std::vector<std::string>& names) { return table.header(names); },
      [&](std::span<const Cell> cells) {
        table.row(cells);
        return progress.row();
      });
  // This follows table_read_end's order without its header check, and the SQLite reader's own
  // errors are returned unchanged.
  if (progress.stopped()) return cancelled_error();
  if (!table.failure().ok()) return table.failure();
  if (!read_result.ok()) return read_result;
  if (!progress.finish()) return cancelled_error();
  columns.title = table.title_column();
  columns.text = table.text_column();
  return {};
}

ExportResult read_spreadsheet_rows(const SourceRead& read, RowSink& sink, SourceColumns& columns) {
  TableRows table(sink, "the sheet of " + quoted(read.path));
  Progress progress(read.progress, 0);
  bool header_seen = false;
  std::vector<Cell> row;
  const Status status = read_spreadsheet(read.path, [&](const std::vector<std::string>& cells) {
    if (!header_seen) {
      header_seen = true;
      // table_read_end checks table.failure() before this status, so a failure the table recorded
      // is reported first.
      if (!table.header(cells)) return Status::bad_input("columns");
      return Status();
    }
    // The one vector is refilled for each row instead of being built anew.
    row.assign(cells.begin(), cells.end());
    table.row(row);
    // A stop becomes a cancelled Status that ends the spreadsheet reader, and table_read_end
    // reports it as a cancellation because stopped() is checked first.
    return progress.row() ? Status() : Status::cancelled("cancelled");
  });
  return table_read_end(progress, table, status, header_seen,
                        quoted(read.path) + " has no rows: its first row must name the columns",
                        columns);
}

// "a/b/x.dict" gives "x.dict"; a path without '/' is returned whole.
std::string file_name(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// dictd and StarDict entries as rows: the headword is TitleLexon and Title,
// the definition (one line already) the text, cut to what a key index holds.
class EntryRows {
 public:
  EntryRows(const SourceRead& read, RowSink& sink, ExportResult& result)
      : read_(read), sink_(sink), result_(result), progress_(read.progress, 0) {}

  Status add(Entry&& entry) {
    std::string_view text = entry.definition;
    // Cut where the Windows-1250 form reaches the limit: one byte per character.
    std::size_t characters = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so only lead bytes
    // count. cut_at becomes the byte where character number kMaxTextLength (counting from 0)
    // starts. With a limit of 2, "ąbc" (bytes C4 85 62 63) counts ą at 0 and b at 2, then stops at
    // byte 3 with cut_at 3 and keeps "ąb".
    std::size_t cut_at = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
      if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
      if (characters++ == format::kMaxTextLength) {
        cut_at = i;
        break;
      }
    }
    if (cut_at < text.size()) {
      // characters already includes the character at cut_at, so counting resumes after it. In the
      // example the total is 3.
      std::size_t total = characters;
      for (std::size_t i = cut_at + 1; i < text.size(); ++i) {
        total += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
      }
      note_cut(entry.headword, total);
      text = text.substr(0, cut_at);
    }
    // The headword is passed for both the title-lexon and title arguments.
    sink_.add(entry.headword, entry.headword, text);
    return progress_.row() ? Status() : Status::cancelled("cancelled");
  }

  bool stopped() const { return progress_.stopped(); }

  // False when the progress callback asks to stop here.
  bool finish() {
    // The first kCutNotes cuts are named one by one and the rest are summed: 13 cuts give 10 named
    // notes and "3 more texts cut".
    if (cuts_ > kCutNotes) {
      result_.notes.push_back(file_name(read_.path) + ": " + std::to_string(cuts_ - kCutNotes) +
                              " more texts cut to " + std::to_string(format::kMaxTextLength) +
                              " bytes");
    }
    return progress_.finish();
  }

 private:
  void note_cut(const std::string& headword, std::size_t bytes) {
    // cuts_ grows on every cut, even past the limit, so finish() can count the unnamed ones.
    if (++cuts_ > kCutNotes) return;
    result_.notes.push_back(file_name(read_.path) + ": entry " + quoted(headword) + ": text of " +
                            std::to_string(bytes) + " bytes cut to " +
                            std::to_string(format::kMaxTextLength) + " bytes");
  }

  // These are references, so the read, sink and result must outlive this object.
  const SourceRead& read_;
  RowSink& sink_;
  ExportResult& result_;
  Progress progress_;
  std::size_t cuts_ = 0;
};

// A missing file becomes error 3024 with the reader's message, system failures become 3049, and
// anything else is a format error.
ExportResult entry_failure(const Status& status) {
  if (status.is(StatusKind::not_found)) {
    return export_error(3024, Status::not_found(status.message()));
  }
  if (status.is(StatusKind::io)) return changed_or(status);
  return format_error(status.message());
}

}  // namespace

// base drops only the last extension, so "words.index" gives "words.dict.dz" and "words.dict".
// SQLite's journal files are named after the whole database file name, so the full path is kept
// for them.
std::vector<std::string> companion_files(SourceKind kind, const std::string& path) {
  const auto dot = path.rfind('.');
  const std::string base = dot == std::string::npos ? path : path.substr(0, dot);
  switch (kind) {
    case SourceKind::dictd:
      return {base + ".dict.dz", base + ".dict"};
    case SourceKind::stardict:
      return {base + ".idx", base + ".idx.gz", base + ".dict.dz", base + ".dict", base + ".syn"};
    case SourceKind::sqlite:
      return {path + "-wal", path + "-journal"};
    default:
      return {};
  }
}

ExportResult read_source_rows(const SourceRead& read, RowSink& sink, ExportResult& result,
                              SourceColumns& columns) {
  // Only the table readers fill `columns`; dictd and StarDict leave its defaults.
  switch (read.kind) {
    case SourceKind::csv:
    case SourceKind::tsv:
      return read_delimited_rows(read, sink, result, columns);
    case SourceKind::sqlite:
      return read_sqlite_rows(read, sink, columns);
    case SourceKind::ods:
    case SourceKind::xlsx:
      return read_spreadsheet_rows(read, sink, columns);
    case SourceKind::dictd:
    case SourceKind::stardict: {
      EntryRows rows(read, sink, result);
      DictInfo info;
      const EntryFn on_entry = [&](Entry&& entry) { return rows.add(std::move(entry)); };
      const Status status = read.kind == SourceKind::dictd
                                ? read_dictd(read.path, on_entry, &info)
                                : read_stardict(read.path, on_entry, &info);
      // The stop is checked before the status because add() returns a cancelled Status that ends
      // the dictionary reader.
      if (rows.stopped()) return cancelled_error();
      if (!status.ok()) return entry_failure(status);
      if (!rows.finish()) return cancelled_error();
      // Info is moved only after the final progress call has allowed the export to go on.
      result.info = std::move(info.items);
      return {};
    }
    case SourceKind::access:
      break;
  }
  // Access databases have a reader of their own (dictionary_export.cpp).
  return export_error(51, Status::bad_input("Internal error: no row reader for " +
                                            std::string(source_kind_description(read.kind))));
}

}  // namespace xv::sources
