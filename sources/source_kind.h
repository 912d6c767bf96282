// The kinds of dictionary source, told by a path's extension and checked
// against the file's first bytes, so that a file named for one kind but
// holding another gets a message saying so instead of a misreading.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace xv::sources {

enum class SourceKind { access, sqlite, csv, tsv, ods, xlsx, dictd, stardict };

// The kind a path's extension names, any case: .mdb .accdb (Access),
// .sqlite .sqlite3 .db, .csv, .tsv, .ods, .xlsx, .index (dictd), .ifo
// (StarDict). Any other path is read as an Access database, as it always was.
SourceKind source_kind_from_extension(std::string_view path);

// "an Access database", "CSV text", ... for messages.
const char* source_kind_description(SourceKind kind);

// The file dialog filters of the sources: "Dictionaries (*.mdb *.accdb
// *.sqlite *.db *.csv *.tsv *.ods *.xlsx *.index *.ifo)" first, then one per
// kind ("Access databases (*.mdb *.accdb)", ...).
std::vector<std::string> source_file_filters();

// The file name patterns of every source ("*.mdb", "*.accdb", ...).
std::vector<std::string> source_file_patterns();

// What the first bytes of a file look like: the kind whose signature they
// carry (an Access, SQLite, zip-packed .ods/.xlsx or StarDict .ifo file), or
// std::nullopt for none of those (text, or something else).
struct Signature {
  bool known = false;
  SourceKind kind = SourceKind::access;
  bool binary = false;  // NUL bytes without a UTF-16 byte order mark: not text
};
Signature read_signature(std::string_view first_bytes);

// Ok when `first_bytes` fit `kind`; otherwise a bad_input Status that says
// why not, e.g. "'words.csv' is not CSV text: it is an SQLite database
// (name it .sqlite)".
Status check_signature(SourceKind kind, const std::string& path, std::string_view first_bytes);

}  // namespace xv::sources
