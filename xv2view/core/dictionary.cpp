/*
 * Opens a dictionary by what its path names. A key index file is mapped after a check of its
 * header. Packed, text and export sources are built into a key index in memory, and the Dictionary
 * owns those bytes along with the view over them.
 */
#include "xv2view/core/dictionary.h"

#include <utility>

#include "xv2view/core/source_build.h"

namespace xv::xv2view {

OpenResult open_dictionary(const std::string& path, const std::string& contact_link,
                           const std::function<bool(double)>& progress) {
  OpenResult outcome;
  // An export source is tested first, so it wins over whatever its extension says.
  const SourceKind kind = is_export_source(path) ? SourceKind::database : source_kind(path);
  if (kind == SourceKind::key_index) {
    // The view's own header requirement is off here, so a wrong header comes back through
    // check_key_index below, prefixed with the path and "is not a dictionary".
    format::KeyIndexView::OpenResult opened =
        format::KeyIndexView::open(path, /*require_key_index=*/false);
    if (!opened) {
      outcome.status = opened.error.status;
      return outcome;
    }
    // Only a file with a key index file's header is one; a file with faults
    // behind its header opens, to show them.
    if (const Status key_index = opened.view->check_key_index(); !key_index) {
      outcome.status = Status::bad_input(path + " is not a dictionary: " + key_index.message());
      return outcome;
    }
    outcome.dictionary = std::make_unique<Dictionary>(path, kind, std::move(*opened.view));
    return outcome;
  }

  BuildOptions options{label_for(path), contact_link, progress};
  BuildResult built = kind == SourceKind::packed     ? build_from_packed(path, options)
                      : kind == SourceKind::database ? build_from_source(path, options)
                                                     : build_from_text(path, options);
  if (!built.status) {
    outcome.status = built.status;
    return outcome;
  }
  // The view reads the built bytes before the index moves into the Dictionary. Moving the
  // unique_ptr leaves the MemoryFile in place, so the bytes stay where the view points.
  format::KeyIndexView view(built.index->bytes());
  auto dictionary =
      std::make_unique<Dictionary>(path, kind, std::move(view), std::move(built.index));
  dictionary->encoding = built.encoding;
  dictionary->substitutions = built.substitutions;
  dictionary->warnings = std::move(built.warnings);
  outcome.dictionary = std::move(dictionary);
  return outcome;
}

}  // namespace xv::xv2view
