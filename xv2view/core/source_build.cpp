/*
 * Turns a source that the export library reads (a database, CSV/TSV, a spreadsheet, dictd or
 * StarDict) into a key index in two phases. It exports a packed dictionary into a PrivateFolder,
 * then hands that file to build_from_packed. The progress callback is split so the export reports
 * 0 to 0.5 and the conversion 0.5 to 1. The export's notes and its count of '?' substitutions are
 * prepended to the build's warnings. The folder and its file are removed when build_from_source
 * returns.
 */
#include "xv2view/core/source_build.h"

#include <filesystem>
#include <random>

#include "sources/dictionary_export.h"
#include "sources/source_kind.h"

namespace xv::xv2view {
namespace {

// A folder of this process's own under the temporary folder, removed with
// everything in it when the object goes.
class PrivateFolder {
 public:
  // Tries up to 16 random names. create_directory returns false for a name that already exists, so
  // an existing folder is not taken. If every attempt fails, path_ stays empty for the caller to
  // check. The folder's permissions are then set to the owner alone.
  PrivateFolder() {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    std::random_device random;
    for (int attempt = 0; attempt < 16 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate =
          base / ("xv2view-" + std::to_string(random()) + std::to_string(random()));
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
    }
    if (!path_.empty()) {
      std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, error);
    }
  }
  ~PrivateFolder() {
    std::error_code error;
    // Errors from the removal are ignored, because a destructor has no way to report them.
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

bool is_export_source(std::string_view path) {
  static const char* const kExtensions[] = {"mdb", "accdb", "sqlite", "sqlite3", "db", "csv",
                                            "tsv", "ods",   "xlsx",   "index",   "ifo"};
  // The extension comes back lowercased, which is what makes ".MDB" match too.
  const std::string ext = lower_extension(path);
  for (const char* e : kExtensions) {
    if (ext == e) return true;
  }
  return false;
}

std::string export_source_description(std::string_view path) {
  return sources::source_kind_description(sources::source_kind_from_extension(path));
}

BuildResult build_from_source(const std::string& path, const BuildOptions& options) {
  BuildResult result;
  const PrivateFolder folder;
  if (folder.path().empty()) {
    result.status = Status::io("cannot make a temporary folder for the export of " + path);
    return result;
  }
  const std::string packed = (folder.path() / "export.xv1").string();
  sources::ExportRequest request;
  request.source_path = path;
  request.output_path = packed;
  if (options.progress) {
    // Maps the export's row count into the first half: 30 of 60 rows gives 0.25, and a total of 0
    // gives 0. The callback's answer is passed back, so false asks the export to stop.
    request.progress = [&](std::size_t done, std::size_t total) {
      const double part = total == 0 ? 0.0 : std::min(1.0, double(done) / double(total));
      return options.progress(part * 0.5);
    };
  }
  const sources::ExportResult exported = sources::export_dictionary(request);
  if (!exported.ok()) {
    result.status = exported.status;
    return result;
  }
  // Reports the midpoint between the phases. A false answer there cancels before the conversion
  // starts.
  if (options.progress && !options.progress(0.5)) {
    result.status = Status::cancelled("cancelled");
    return result;
  }
  BuildOptions conversion = options;
  if (options.progress) {
    // Maps the conversion's fraction d to 0.5 + 0.5d, so 0.4 becomes 0.7. The captured options
    // live past this call.
    conversion.progress = [&](double done) { return options.progress(0.5 + done * 0.5); };
  }
  // The conversion's result replaces the empty one. The folder, and with it the packed file, still
  // exist during this call.
  result = build_from_packed(packed, conversion);
  std::string notes;
  for (const std::string& note : exported.notes) notes += path + ": " + note + "\n";
  if (exported.substitutions > 0) {
    notes += path + ": " + std::to_string(exported.substitutions) +
             " characters outside Windows-1250 were written as '?'\n";
  }
  // The export's notes go in front of the conversion's own warnings, each prefixed with the source
  // path.
  result.warnings.insert(0, notes);
  return result;
}

Status export_source(const std::string& path, const std::string& target) {
  return sources::export_dictionary(path, target).status;
}

}  // namespace xv::xv2view
