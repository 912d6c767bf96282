#include "tabulo/export/export_errors.h"

#include <cerrno>

namespace xv::tabulo {

namespace {
std::string quoted(const std::string& s) { return "'" + s + "'"; }
}  // namespace

ExportResult export_error(long number, std::string description) {
  ExportResult result;
  result.ok = false;
  result.error_number = number;
  result.description = std::move(description);
  return result;
}

ExportResult database_error(AccessStatus status, const std::string& database_path,
                            const AccessTable& table) {
  const std::string& name = table.failed_name();
  const std::string in_file = " in the database " + quoted(database_path);
  switch (status) {
    case AccessStatus::ok:
      break;
    case AccessStatus::folder_not_found:
      return export_error(3044, quoted(name) +
                                    " is not a valid path. Make sure that the path name is "
                                    "spelled correctly and that you are connected to the server "
                                    "on which the file resides.");
    case AccessStatus::file_not_found:
      return export_error(3024, "Could not find file " + quoted(database_path) + ".");
    case AccessStatus::cannot_open:
      return export_error(3051, "The Microsoft Jet database engine cannot open the file " +
                                    quoted(database_path) +
                                    ". It is already opened exclusively by another user, or you "
                                    "need permission to view its data.");
    case AccessStatus::not_a_database:
      return export_error(3343, "Unrecognized database format " + quoted(database_path) + ".");
    case AccessStatus::damaged:
      return export_error(3049, "Cannot open database " + quoted(database_path) +
                                    ". It may not be a database that your application "
                                    "recognizes, or the file may be corrupt.");
    case AccessStatus::table_not_found:
      return export_error(3078,
                          "The Microsoft Jet database engine cannot find the input table "
                          "or query " +
                              quoted(name) + in_file +
                              ". Make sure it exists and that its name is spelled correctly.");
    case AccessStatus::column_not_found:
      return export_error(3265,
                          "Item cannot be found in the collection corresponding to the "
                          "requested name or ordinal: column " +
                              quoted(name) + " of table " + quoted(table.table_name()) + in_file);
    case AccessStatus::column_not_text:
      return export_error(13, "Type mismatch: column " + quoted(name) + " of table " +
                                  quoted(table.table_name()) + in_file +
                                  " is neither Text nor Memo");
    case AccessStatus::read_failed:
      return export_error(
          3049, "Cannot read " + (name.empty() ? "" : "column " + quoted(name) + " of ") +
                    "table " + quoted(table.table_name()) + in_file + " after " +
                    std::to_string(table.rows_read()) + " of " + std::to_string(table.row_count()) +
                    " rows. The file may be damaged.");
    case AccessStatus::value_cut:
      return export_error(3163, "A value of column " + quoted(name) + " of table " +
                                    quoted(table.table_name()) + in_file +
                                    " is too long to be read whole");
  }
  return export_error(3049, "Cannot open database " + quoted(database_path) + ".");
}

ExportResult output_error(int error_number, const std::string& output_path) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
      return export_error(76, "Path not found: " + quoted(output_path));
    case EACCES:
    case EPERM:
    case EROFS:
      return export_error(70, "Permission denied: " + quoted(output_path));
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return export_error(61, "Disk full: " + quoted(output_path));
    case EIO:
      return export_error(57, "Device I/O error: " + quoted(output_path));
    default:
      return export_error(75, "Path/File access error: " + quoted(output_path));
  }
}

ExportResult output_is_database_error(const std::string& output_path) {
  return export_error(70, "Permission denied: " + quoted(output_path) +
                              " is the database being exported; choose another output file");
}

ExportResult null_error(const StoredRow& row, const std::string& column) {
  const std::string which = row.sort_title_null
                                ? "a row whose Title is Null"
                                : "the row with Title " + quoted(std::string(row.first));
  return export_error(94, "Invalid use of Null: " + column + " is Null in " + which);
}

}  // namespace xv::tabulo
