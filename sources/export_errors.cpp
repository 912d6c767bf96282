/*
 * Builds each failure of the dictionary export as an ExportResult, which pairs a Status with a
 * fixed error number. The Status kind (not_found, io, bad_input, usage or cancelled) classes the
 * failure, and its message carries the words. Each named helper builds its message from the paths,
 * tables and columns it is given, wrapped in single quotes. It then hands the message to
 * export_error, the one place the two parts are joined. Some numbers are shared: 3049 covers
 * damaged catalogs, unreadable rows and files that changed while read, and 3265 covers both kinds
 * of missing column. Only output_error picks its number at run time, from errno.
 */
#include "sources/export_errors.h"

#include <cerrno>

namespace xv::sources {

namespace {
// Wraps a name in single quotes so names with spaces stay readable in a message: a b becomes 'a
// b'.
std::string quoted(const std::string& s) { return "'" + s + "'"; }
}  // namespace

// The status is moved in, and every other ExportResult field keeps whatever its default
// construction gives it.
ExportResult export_error(long number, Status status) {
  ExportResult result;
  result.status = std::move(status);
  result.error_number = number;
  return result;
}

ExportResult cancelled_error() {
  // Takes no arguments: a cancellation has no path or table to name, so its message is fixed.
  return export_error(3059, Status::cancelled("Operation canceled by user."));
}

ExportResult folder_not_found_error(const std::string& folder) {
  return export_error(
      3044, Status::not_found(quoted(folder) +
                              " is not a valid path. Make sure that the path name is "
                              "spelled correctly and that you are connected to the server "
                              "on which the file resides."));
}

ExportResult file_not_found_error(const std::string& path) {
  return export_error(3024, Status::not_found("Could not find file " + quoted(path) + "."));
}

ExportResult cannot_open_error(const std::string& path) {
  return export_error(
      3051, Status::io("The Microsoft Jet database engine cannot open the file " + quoted(path) +
                       ". It is already opened exclusively by another user, "
                       "or you need permission to view its data."));
}

ExportResult not_a_database_error(const std::string& path) {
  return export_error(kUnrecognizedFormat,
                      Status::bad_input("Unrecognized database format " + quoted(path) + "."));
}

ExportResult damaged_database_error(const std::string& path) {
  return export_error(3049, Status::bad_input("Cannot open database " + quoted(path) +
                                              ". It may not be a database that your "
                                              "application recognizes, or the file may be "
                                              "corrupt."));
}

ExportResult access_column_not_found_error(const std::string& column, const std::string& table,
                                           const std::string& path) {
  return export_error(
      3265, Status::bad_input("Item cannot be found in the collection corresponding to the "
                              "requested name or ordinal: column " +
                              quoted(column) + " of table " + quoted(table) + " in the database " +
                              quoted(path)));
}

ExportResult column_not_text_error(const std::string& column, const std::string& table,
                                   const std::string& path) {
  return export_error(13, Status::bad_input("Type mismatch: column " + quoted(column) +
                                            " of table " + quoted(table) + " in the database " +
                                            quoted(path) + " holds values that are not text"));
}

ExportResult read_failed_error(const std::string& column, const std::string& table,
                               const std::string& path, std::size_t rows_read,
                               std::size_t row_count) {
  // When column is empty, the "column 'x' of " part is dropped and only the table is named. For
  // example, table T, path d.mdb and 5 of 10 rows give "Cannot read table 'T' in the database
  // 'd.mdb' after 5 of 10 rows. The file may be damaged."
  return export_error(
      3049, Status::bad_input("Cannot read " +
                              (column.empty() ? "" : "column " + quoted(column) + " of ") +
                              "table " + quoted(table) + " in the database " + quoted(path) +
                              " after " + std::to_string(rows_read) + " of " +
                              std::to_string(row_count) + " rows. The file may be damaged."));
}

ExportResult value_cut_error(const std::string& column, const std::string& table,
                             const std::string& path) {
  return export_error(3163, Status::bad_input("A value of column " + quoted(column) + " of table " +
                                              quoted(table) + " in the database " + quoted(path) +
                                              " is too long to be read whole"));
}

ExportResult wrong_kind_error(const std::string& why) {
  // Shares the number of not_a_database_error, but takes a free-form reason instead of a path and
  // appends it after a colon.
  return export_error(kUnrecognizedFormat,
                      Status::bad_input("Unrecognized database format: " + why + "."));
}

ExportResult table_not_found_error(const std::string& table, const std::string& path) {
  return export_error(
      3078, Status::bad_input("The Microsoft Jet database engine cannot find the input table "
                              "or query " +
                              quoted(table) + " in the database " + quoted(path) +
                              ". Make sure it exists and that its name is spelled correctly."));
}

ExportResult column_not_found_error(const std::string& missing,
                                    const std::vector<std::string>& found,
                                    const std::string& where) {
  // Joins the found names with a separator added only once the list is non-empty: {"Id", "Title"}
  // gives 'Id', 'Title'.
  std::string columns;
  for (const std::string& name : found) columns += (columns.empty() ? "" : ", ") + quoted(name);
  // An empty list is shown as "none", so the parentheses are never empty. `where` goes in
  // unquoted, so the caller words the table or sheet itself.
  return export_error(
      3265, Status::bad_input("Item cannot be found in the collection corresponding to the "
                              "requested name or ordinal: column " +
                              quoted(missing) + " of " + where +
                              " (its columns: " + (columns.empty() ? "none" : columns) + ")"));
}

ExportResult format_error(const std::string& what) {
  return export_error(3274,
                      Status::bad_input("External table is not in the expected format: " + what));
}

ExportResult busy_error(const std::string& path, const std::string& what) {
  return export_error(
      3045, Status::io("Could not use " + quoted(path) + "; file already in use (" + what +
                       "). Try again when the other program is done with it."));
}

ExportResult changed_error(const std::string& path) {
  return export_error(3049, Status::io("Cannot read " + quoted(path) +
                                       ": the file changed while it was read. Export again once "
                                       "it is no longer being written."));
}

ExportResult type_error(const std::string& what) {
  return export_error(13, Status::bad_input("Type mismatch: " + what));
}

ExportResult sort_usage_error(const std::string& path) {
  return export_error(5, Status::usage("--sort does not apply to the Access database " +
                                       quoted(path) + ": it keeps its own sort order"));
}

ExportResult output_error(int error_number, const std::string& output_path) {
  // Every branch has the same shape: the chosen number, a short phrase, the quoted output path,
  // and the original errno passed on into the Status.
  const auto failed = [&](long number, const std::string& words) {
    return export_error(number, Status::io(words + ": " + quoted(output_path), error_number));
  };
  // Groups errno values by cause: ENOSPC, EDQUOT and EFBIG all become 61 "Disk full". Any errno
  // not listed here, 0 included, falls to 75.
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
      return failed(76, "Path not found");
    case EACCES:
    case EPERM:
    case EROFS:
      return failed(70, "Permission denied");
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return failed(61, "Disk full");
    case EIO:
      return failed(57, "Device I/O error");
    default:
      return failed(75, "Path/File access error");
  }
}

ExportResult output_is_database_error(const std::string& output_path) {
  // Uses the same number and opening words as output_error's permission case, but says the output
  // would be the source itself.
  return export_error(70, Status::io("Permission denied: " + quoted(output_path) +
                                     " is the database being exported; choose another output "
                                     "file"));
}

ExportResult null_error(const StoredRow& row, const std::string& column) {
  // When the row's sort_title_null flag is set, there is no title to quote, so the row is
  // described instead. Otherwise sort_title is converted to a string and quoted.
  const std::string which = row.sort_title_null
                                ? "a row whose Title is Null"
                                : "the row with Title " + quoted(std::string(row.sort_title));
  return export_error(94,
                      Status::bad_input("Invalid use of Null: " + column + " is Null in " + which));
}

}  // namespace xv::sources
