/*
 * Maps a path's extension to a SourceKind, recognises some kinds by a file's leading bytes, and
 * checks that the two agree, building a message that names the kind the bytes show and the
 * extension to give it. read_signature() tries Access, SQLite, zip and StarDict signatures in
 * turn, and otherwise only records whether the bytes look binary. check_signature() takes that
 * result and judges it by the kind the extension named: text kinds need only non-binary bytes,
 * Access is passed on, and the other kinds need their signature. The file dialog filters and
 * patterns are both built from the one table kFilters.
 */
#include "sources/source_kind.h"

#include <algorithm>
#include <cctype>

namespace xv::sources {

namespace {

// Only the last path component is looked at, so "dir.csv/lexon" has no extension; a name whose
// only dot is its first character, such as ".csv", has none either. "a/B.XLSX" gives "xlsx".
std::string lower_extension(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return "";
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

bool starts_with(std::string_view s, std::string_view prefix) {
  // substr() stops at the end of `s`, so a string shorter than the prefix just compares unequal.
  return s.substr(0, prefix.size()) == prefix;
}

// Jet (Access 97-2003) and ACE (2007 and later) name their engine at offset 4.
constexpr std::string_view kJet = "Standard Jet DB";
constexpr std::string_view kAce = "Standard ACE DB";
// The length of 16 keeps the trailing NUL in the signature, which a view built from the literal
// alone would stop before.
constexpr std::string_view kSqlite = std::string_view("SQLite format 3\0", 16);
constexpr std::string_view kZip = "PK\x03\x04";
// An OpenDocument file's first zip entry: "mimetype", stored, its content.
constexpr std::string_view kOdsMimetype = "mimetypeapplication/vnd.oasis.opendocument.spreadsheet";
// A zip local file header is 30 bytes long, so the first entry's name starts here, followed by the
// stored mimetype content.
constexpr std::size_t kZipNameOffset = 30;
constexpr std::string_view kIfo = "StarDict's dict ifo file";

// Gives the "name it ..." part of check_signature's message for the kind that the bytes show.
const char* extension_hint(SourceKind kind) {
  switch (kind) {
    case SourceKind::access:
      return ".mdb or .accdb";
    case SourceKind::sqlite:
      return ".sqlite";
    case SourceKind::csv:
      return ".csv";
    case SourceKind::tsv:
      return ".tsv";
    case SourceKind::ods:
      return ".ods";
    case SourceKind::xlsx:
      return ".xlsx";
    case SourceKind::dictd:
      return ".index";
    case SourceKind::stardict:
      return ".ifo";
  }
  return "";
}

// These are the kinds that carry no signature and are judged only on whether they hold binary
// data.
bool is_text_kind(SourceKind kind) {
  return kind == SourceKind::csv || kind == SourceKind::tsv || kind == SourceKind::dictd;
}

}  // namespace

namespace {

struct KindFilter {
  const char* name;
  const char* patterns;
};
constexpr KindFilter kFilters[] = {
    {"Access databases", "*.mdb *.accdb"},
    {"SQLite databases", "*.sqlite *.sqlite3 *.db"},
    {"CSV files", "*.csv"},
    {"TSV files", "*.tsv"},
    {"OpenDocument spreadsheets", "*.ods"},
    {"Excel workbooks", "*.xlsx"},
    {"dictd dictionaries", "*.index"},
    {"StarDict dictionaries", "*.ifo"},
};

}  // namespace

std::vector<std::string> source_file_filters() {
  std::vector<std::string> filters = {
      "Dictionaries (*.mdb *.accdb *.sqlite *.db *.csv *.tsv *.ods *.xlsx *.index *.ifo)"};
  for (const KindFilter& f : kFilters) {
    filters.push_back(std::string(f.name) + " (" + f.patterns + ")");
  }
  return filters;
}

std::vector<std::string> source_file_patterns() {
  std::vector<std::string> patterns;
  for (const KindFilter& f : kFilters) {
    std::string_view all = f.patterns;
    // Splits on single spaces: "*.sqlite *.sqlite3 *.db" gives three patterns.
    while (!all.empty()) {
      const auto space = all.find(' ');
      patterns.emplace_back(all.substr(0, space));
      all = space == std::string_view::npos ? std::string_view() : all.substr(space + 1);
    }
  }
  return patterns;
}

SourceKind source_kind_from_extension(std::string_view path) {
  const std::string ext = lower_extension(path);
  if (ext == "sqlite" || ext == "sqlite3" || ext == "db") return SourceKind::sqlite;
  if (ext == "csv") return SourceKind::csv;
  if (ext == "tsv") return SourceKind::tsv;
  if (ext == "ods") return SourceKind::ods;
  if (ext == "xlsx") return SourceKind::xlsx;
  if (ext == "index") return SourceKind::dictd;
  if (ext == "ifo") return SourceKind::stardict;
  // .mdb, .accdb and every unlisted extension all end here.
  return SourceKind::access;
}

const char* source_kind_description(SourceKind kind) {
  switch (kind) {
    case SourceKind::access:
      return "an Access database";
    case SourceKind::sqlite:
      return "an SQLite database";
    case SourceKind::csv:
      return "CSV text";
    case SourceKind::tsv:
      return "TSV text";
    case SourceKind::ods:
      return "an OpenDocument spreadsheet";
    case SourceKind::xlsx:
      return "an Excel workbook";
    case SourceKind::dictd:
      return "a dictd index";
    case SourceKind::stardict:
      return "a StarDict .ifo file";
  }
  return "a dictionary";
}

Signature read_signature(std::string_view bytes) {
  Signature s;
  const auto found = [&](SourceKind kind) {
    s.known = true;
    s.kind = kind;
    return s;
  };
  // The size check keeps substr(4) in range; the engine name must start at offset 4.
  if (bytes.size() > 4 &&
      (starts_with(bytes.substr(4), kJet) || starts_with(bytes.substr(4), kAce)))
    return found(SourceKind::access);
  if (starts_with(bytes, kSqlite)) return found(SourceKind::sqlite);
  if (starts_with(bytes, kZip)) {
    const bool ods =
        bytes.size() > kZipNameOffset && starts_with(bytes.substr(kZipNameOffset), kOdsMimetype);
    // Any zip whose first entry is not the OpenDocument mimetype is taken as an Excel workbook.
    return found(ods ? SourceKind::ods : SourceKind::xlsx);
  }
  if (starts_with(bytes, kIfo)) return found(SourceKind::stardict);
  const bool utf16 = starts_with(bytes, "\xFF\xFE") || starts_with(bytes, "\xFE\xFF");
  // Binary is judged only when no signature matched: a NUL anywhere, without a UTF-16 byte order
  // mark, as in "TitleLexon\0,TextLexon".
  s.binary = !utf16 && bytes.find('\0') != std::string_view::npos;
  return s;
}

Status check_signature(SourceKind kind, const std::string& path, std::string_view first_bytes) {
  const Signature s = read_signature(first_bytes);
  const std::string head = "'" + path + "' is not " + source_kind_description(kind) + ": it ";
  // A recognised signature of another kind fails even for text kinds: a .tsv that starts as an
  // SQLite file is told to be named .sqlite.
  if (s.known && s.kind != kind) {
    return Status::bad_input(head + "is " + source_kind_description(s.kind) + " (name it " +
                             extension_hint(s.kind) + ")");
  }
  if (s.known) return {};
  if (is_text_kind(kind)) {
    // Text kinds accept any bytes without the binary mark.
    return s.binary ? Status::bad_input(head + "holds binary data, not text") : Status();
  }
  if (kind == SourceKind::access) return {};  // libmdb judges the rest, as it always did
  if (kind == SourceKind::sqlite && first_bytes.empty()) return {};  // an empty database
  // Every other kind that reaches this point lacks its signature, such as an .xlsx holding CSV
  // text, and is reported as empty or as not starting like one.
  return Status::bad_input(head +
                           (first_bytes.empty() ? "is empty" : "does not start as one does"));
}

}  // namespace xv::sources
