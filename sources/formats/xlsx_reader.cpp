// Excel workbooks (.xlsx, Office Open XML): the members a dictionary needs,
// read with liborcus's ZIP reader and SAX parser — the workbook (sheet
// names, the date system), its relationships (where each sheet is), the
// shared strings, the number formats, and the chosen sheet's cells.
//
// orcus 0.17 also has a whole .xlsx import, but it drops inline strings
// (which streaming writers use), formula results that are booleans or
// errors, and asserts (stopping the program) on some damaged members.
// Element names are matched without their prefix, so transitional and
// strict workbooks read alike.
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <cstdlib>
#include <exception>
#include <map>
#include <new>
#include <stdexcept>
#include <utility>

#include "sources/formats/cell_format.h"
#include "sources/formats/sheet_rows.h"
#include "sources/formats/xml_member.h"

namespace xv::sources {

namespace {

// These are 1,048,576 rows and 16,384 columns; cells beyond them are dropped, and the limits also
// bound the reference parser.
constexpr std::size_t kMaxRows = 1 << 20;
constexpr std::size_t kMaxColumns = 1 << 14;

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Collects each element's attributes (the parser gives them before the
// element) by their names without prefix; `r:id` is kept as "r:id".
class Handler : public orcus::sax_handler {
 public:
  // Any namespaced "id" is stored as "r:id", so a sheet's relationship id is found under one name
  // whatever prefix the workbook uses.
  void attribute(const orcus::sax::parser_attribute& a) {
    std::string name(a.name);
    if (a.name == "id" && !a.ns.empty()) name = "r:id";
    attributes_.emplace_back(std::move(name), std::string(a.value));
  }

 protected:
  // The list is moved out and then cleared, so the next element always starts from an empty list
  // even though a moved-from vector's contents are unspecified.
  Attributes take_attributes() {
    Attributes out = std::move(attributes_);
    attributes_.clear();
    return out;
  }
  // The first match wins; a missing attribute gives "", which strtoul then reads as 0 where a
  // number is expected.
  static std::string value_of(const Attributes& attributes, std::string_view name) {
    for (const auto& [n, v] : attributes) {
      if (n == name) return v;
    }
    return {};
  }

 private:
  Attributes attributes_;
};

// _xHHHH_ escapes of OOXML strings (control characters, or a literal "_x").
std::string unescape(const std::string& s) {
  // Returns at once when no escape marker is present.
  if (s.find("_x") == std::string::npos) return s;
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // An escape needs "_x", four characters and a closing '_', 7 in all. Example: "a_x000D_b"
    // becomes "a\rb". Non-hex text and codes of 0x80 and above are kept as written.
    if (s[i] == '_' && i + 6 < s.size() && s.compare(i, 2, "_x") == 0 && s[i + 6] == '_') {
      char* end = nullptr;
      const std::string hex = s.substr(i + 2, 4);
      const long code = std::strtol(hex.c_str(), &end, 16);
      if (end == hex.c_str() + 4 && code < 0x80) {
        out.push_back(static_cast<char>(code));
        i += 6;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// Only "1", "true" and "on" are true; any other value, and an absent one, is false.
bool is_true(const std::string& v) { return v == "1" || v == "true" || v == "on"; }

// Relationships (.rels): Id -> Target, and Type -> Target.
class RelationsHandler : public Handler {
 public:
  void start_element(const orcus::sax::parser_element& e) {
    const Attributes a = take_attributes();
    // Every element's attributes are taken, so those of other elements never reach a Relationship.
    if (e.name != "Relationship") return;
    const std::string target = value_of(a, "Target");
    // A repeated Id overwrites the earlier one, while by_type keeps the first target of a type
    // because emplace does not replace.
    by_id[value_of(a, "Id")] = target;
    const std::string type = value_of(a, "Type");
    // The type is keyed by its last path segment, so ".../officeDocument" becomes
    // "officeDocument"; with no '/', npos + 1 is 0 and the whole type is kept.
    by_type.emplace(type.substr(type.rfind('/') + 1), target);
  }
  std::map<std::string, std::string> by_id, by_type;
};

class WorkbookHandler : public Handler {
 public:
  void start_element(const orcus::sax::parser_element& e) {
    const Attributes a = take_attributes();
    // Sheets are kept in workbook order, and the first one is the fallback.
    if (e.name == "sheet") sheets.emplace_back(value_of(a, "name"), value_of(a, "r:id"));
    if (e.name == "workbookPr") date1904 = is_true(value_of(a, "date1904"));
  }
  std::vector<std::pair<std::string, std::string>> sheets;  // name, relationship id
  bool date1904 = false;
};

// Shared strings: the text of each <si>, its runs joined, phonetic hints
// (<rPh>) left out.
class StringsHandler : public Handler {
 public:
  void start_element(const orcus::sax::parser_element& e) {
    take_attributes();
    if (e.name == "si") current_.clear();
    // A counter rather than a flag keeps nested phonetic hints excluded until all of them close.
    if (e.name == "rPh") ++phonetic_;
    // Only a <t> outside any phonetic hint collects text, so all the runs of an <si> are joined.
    if (e.name == "t") in_text_ = phonetic_ == 0;
  }
  void end_element(const orcus::sax::parser_element& e) {
    if (e.name == "t") in_text_ = false;
    if (e.name == "rPh" && phonetic_ > 0) --phonetic_;
    // Every <si> adds one entry, even an empty one, so the indexes stay aligned with the cells'
    // shared-string numbers.
    if (e.name == "si") strings.push_back(unescape(current_));
  }
  void characters(std::string_view text, bool) {
    if (in_text_) current_ += text;
  }
  std::vector<std::string> strings;

 private:
  std::string current_;
  int phonetic_ = 0;
  bool in_text_ = false;
};

// Number formats: the code of each id, and the id each cell format uses.
class StylesHandler : public Handler {
 public:
  void start_element(const orcus::sax::parser_element& e) {
    const Attributes a = take_attributes();
    if (e.name == "numFmt") {
      // A missing or non-numeric numFmtId parses as 0.
      codes[std::strtoul(value_of(a, "numFmtId").c_str(), nullptr, 10)] = value_of(a, "formatCode");
    } else if (e.name == "cellXfs") {
      in_cell_xfs_ = true;
    } else if (e.name == "xf" && in_cell_xfs_) {
      xf_formats.push_back(std::strtoul(value_of(a, "numFmtId").c_str(), nullptr, 10));
    }
  }
  void end_element(const orcus::sax::parser_element& e) {
    if (e.name == "cellXfs") in_cell_xfs_ = false;
  }
  std::map<std::size_t, std::string> codes;
  std::vector<std::size_t> xf_formats;

 private:
  bool in_cell_xfs_ = false;
};

// strings holds the shared strings by index, and origin_days goes to format_number with every
// number.
struct Book {
  std::vector<std::string> strings;
  StylesHandler styles;
  int origin_days = 0;

  // An xf index past the list uses format id 0. A custom code for the id wins over the built-in
  // one, and an id with neither reads as "General".
  std::string_view code_of(std::size_t xf) const {
    const std::size_t id = xf < styles.xf_formats.size() ? styles.xf_formats[xf] : 0;
    if (const auto custom = styles.codes.find(id); custom != styles.codes.end()) {
      return custom->second;
    }
    const std::string_view builtin = builtin_number_format(id);
    return builtin.empty() ? std::string_view("General") : builtin;
  }
};

// A cell reference's column and row ("B12": 1, 11), or false.
bool parse_reference(const std::string& ref, std::size_t& row, std::size_t& column) {
  // Letters come first, then digits. Each loop stops as soon as its value passes its limit, so a
  // very long reference cannot overflow. Example: "AA3" gives c = 27 and r = 3, so column 26 and
  // row 2.
  std::size_t i = 0, c = 0, r = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && c <= kMaxColumns) {
    c = c * 26 + static_cast<std::size_t>(ref[i++] - 'A' + 1);
  }
  const std::size_t letters = i;
  while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && r <= kMaxRows) {
    r = r * 10 + static_cast<std::size_t>(ref[i++] - '0');
  }
  // No letters, no digits, trailing text or lower-case letters all fail; the outputs are written
  // only on success.
  if (letters == 0 || i == letters || i != ref.size() || c == 0 || r == 0) return false;
  column = c - 1;
  row = r - 1;
  return true;
}

class SheetHandler : public Handler {
 public:
  SheetHandler(const Book& book, SheetRows& out) : book_(book), out_(out) {}

  void start_element(const orcus::sax::parser_element& e) {
    const Attributes a = take_attributes();
    if (e.name == "row") {
      // A row without r follows the previous one. r is 1-based, so "5" gives row 4, while "0" or
      // junk falls back to the next row in order.
      std::size_t row = next_row_, column = 0;
      if (const std::string r = value_of(a, "r"); !r.empty()) {
        row = std::strtoul(r.c_str(), nullptr, 10);
        row = row == 0 ? next_row_ : row - 1;
      }
      row_ = row;
      next_row_ = row + 1;
      // Each row starts its columns at A, so cells without r fill A, B, C and so on.
      next_column_ = column;
      cells_.clear();
    } else if (e.name == "c") {
      std::size_t row = row_, column = next_column_;
      if (const std::string r = value_of(a, "r"); !r.empty() && parse_reference(r, row, column)) {
        // Only a reference into this row sets the column; one naming another row puts the cell
        // after the previous one instead.
        if (row != row_) column = next_column_;  // a reference outside its row: taken in order
      }
      column_ = column;
      next_column_ = column + 1;
      type_ = value_of(a, "t");
      // A cell without s uses xf 0.
      xf_ = std::strtoul(value_of(a, "s").c_str(), nullptr, 10);
      value_.clear();
      inline_.clear();
      // Per-cell state is reset so that nothing carries over from the previous cell.
      phonetic_ = 0;
    } else if (e.name == "v") {
      // text_ routes character data: <v> to value_, an inline <t> outside phonetic hints to
      // inline_, and anything else nowhere.
      text_ = &value_;
    } else if (e.name == "rPh") {
      ++phonetic_;
    } else if (e.name == "t" && type_ == "inlineStr" && phonetic_ == 0) {
      text_ = &inline_;
    }
  }

  void end_element(const orcus::sax::parser_element& e) {
    if (e.name == "v" || e.name == "t") {
      text_ = nullptr;
    } else if (e.name == "rPh" && phonetic_ > 0) {
      --phonetic_;
    } else if (e.name == "c") {
      std::string shown = this->shown();
      // Empty results and columns at or past kMaxColumns add no cell; gaps before a column are
      // filled with "".
      if (!shown.empty() && column_ < kMaxColumns) {
        if (cells_.size() <= column_) cells_.resize(column_ + 1);
        cells_[column_] = std::move(shown);
      }
    } else if (e.name == "row") {
      // A row with no kept cell, or past kMaxRows, adds nothing. Rows are stored once each (times
      // 1) in document order, without their row numbers.
      if (!cells_.empty() && row_ < kMaxRows) out_.rows.push_back({std::move(cells_), 1});
      cells_.clear();
    }
  }

  void characters(std::string_view text, bool) {
    if (text_ != nullptr) *text_ += text;
  }

 private:
  std::string shown() const {
    // Inline strings have no <v>, so they are handled before the empty check.
    if (type_ == "inlineStr") return unescape(inline_);
    if (value_.empty()) return {};
    if (type_ == "s") {
      const std::size_t id = std::strtoul(value_.c_str(), nullptr, 10);
      // An out-of-range shared-string index shows "".
      return id < book_.strings.size() ? book_.strings[id] : std::string();
    }
    if (type_ == "str" || type_ == "e") return unescape(value_);  // a formula's text; an error
    // Any value other than "0" shows TRUE.
    if (type_ == "b") return value_ == "0" ? "FALSE" : "TRUE";
    // Only a midnight time is dropped, so "2028-01-06T00:00:00" shows "2028-01-06"; a value
    // without it stays whole, because find gives npos.
    if (type_ == "d") return value_.substr(0, value_.find("T00:00:00"));  // an ISO 8601 date
    char* end = nullptr;
    const double number = std::strtod(value_.c_str(), &end);
    // Text that does not start as a number is shown unchanged.
    if (end == value_.c_str()) return value_;
    // Numbers, including dates stored as day numbers, go through the cell's number format.
    return format_number(number, book_.code_of(xf_), book_.origin_days);
  }

  const Book& book_;
  SheetRows& out_;
  std::vector<std::string> cells_;
  std::size_t row_ = 0, next_row_ = 0, column_ = 0, next_column_ = 0, xf_ = 0;
  std::string type_, value_, inline_;
  std::string* text_ = nullptr;
  int phonetic_ = 0;
};

// A relationship's target as a member name: relative to `folder` unless
// it starts with '/'; "." and ".." resolved.
std::string member_path(const std::string& folder, const std::string& target) {
  // Example: folder "xl/" with target "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml",
  // and "/xl/styles.xml" gives "xl/styles.xml".
  std::string joined = !target.empty() && target[0] == '/' ? target.substr(1) : folder + target;
  std::vector<std::string> parts;
  std::size_t at = 0;
  // Looping while at <= size also reads the part after the last '/'; empty parts from "//" or a
  // trailing slash are skipped.
  while (at <= joined.size()) {
    const std::size_t slash = std::min(joined.find('/', at), joined.size());
    const std::string part = joined.substr(at, slash - at);
    // A ".." above the root is dropped rather than failing, so "../../a" becomes "a".
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

template <typename H>
bool parse_member(const orcus::zip_archive& archive, const std::string& name, H& handler) {
  std::vector<unsigned char> buffer;
  // Returns false only when the member cannot be read; parse errors throw instead.
  if (!read_member(archive, name, buffer)) return false;
  try {
    parse_padded<orcus::sax_parser<H>>(buffer, handler);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw std::runtime_error(name + ": " + e.what());
  }
  return true;
}

// Keeps the trailing '/', so "xl/workbook.xml" gives "xl/"; a name without '/' gives "".
std::string folder_of(const std::string& member) {
  const std::size_t slash = member.rfind('/');
  return slash == std::string::npos ? std::string() : member.substr(0, slash + 1);
}

}  // namespace

Status read_xlsx_rows(std::string_view bytes, const std::string& name, SheetRows& sheet) {
  const std::string what = name + ": not a readable Excel workbook (.xlsx)";
  return read_archive(bytes, name, what, [&](const orcus::zip_archive& archive) -> Status {
    RelationsHandler package;
    // The package relationships are optional: a missing .rels leaves by_type empty, and the usual
    // workbook location is used.
    parse_member(archive, "_rels/.rels", package);
    const auto main = package.by_type.find("officeDocument");
    const std::string workbook_path =
        main != package.by_type.end() ? member_path("", main->second) : "xl/workbook.xml";
    const std::string folder = folder_of(workbook_path);
    WorkbookHandler workbook;
    if (!parse_member(archive, workbook_path, workbook)) {
      return Status::bad_input(what + ": no workbook (" + workbook_path + ")");
    }
    RelationsHandler relations;
    // Example: the relationships of "xl/workbook.xml" are read from "xl/_rels/workbook.xml.rels".
    parse_member(archive, folder + "_rels/" + workbook_path.substr(folder.size()) + ".rels",
                 relations);
    if (workbook.sheets.empty()) return Status::bad_input(what + ": it holds no sheet");
    // The first sheet named dictionary, in any case, wins; without one, the first sheet is used.
    auto chosen = workbook.sheets.front();
    for (const auto& s : workbook.sheets) {
      if (is_dictionary_sheet(s.first)) {
        chosen = s;
        break;
      }
    }
    const auto target = relations.by_id.find(chosen.second);
    if (target == relations.by_id.end()) {
      return Status::bad_input(what + ": sheet '" + chosen.first + "' has no part");
    }

    Book book;
    // A workbook using the 1904 date system passes 1462 to format_number, the days between the two
    // systems' origins; other workbooks pass 0.
    book.origin_days = workbook.date1904 ? 1462 : 0;
    // A part without a relationship falls back to its usual name in the workbook's folder.
    const auto target_of = [&](const char* type, const char* fallback) {
      const auto t = relations.by_type.find(type);
      return t != relations.by_type.end() ? member_path(folder, t->second) : folder + fallback;
    };
    StringsHandler strings;
    // Shared strings and styles are optional: without them, string cells show "" and numbers use
    // the built-in formats.
    parse_member(archive, target_of("sharedStrings", "sharedStrings.xml"), strings);
    book.strings = std::move(strings.strings);
    // Both are read before the sheet, because SheetHandler consults them as each cell ends.
    parse_member(archive, target_of("styles", "styles.xml"), book.styles);
    SheetHandler cells(book, sheet);
    const std::string sheet_path = member_path(folder, target->second);
    // Rows go into sheet while the member parses; a sheet member that cannot be read fails with
    // its path.
    if (!parse_member(archive, sheet_path, cells)) {
      return Status::bad_input(what + ": no " + sheet_path + " for sheet '" + chosen.first + "'");
    }
    return {};
  });
}

}  // namespace xv::sources
