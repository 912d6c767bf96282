// OpenDocument spreadsheets: content.xml of the ZIP archive, read with
// liborcus's ZIP and XML parsers.
//
// orcus also has a whole .ods import, but it drops what a dictionary needs:
// boolean cells, all but the last paragraph of a cell, spaces written as
// <text:s/>, rows the file writes once with a repeat count. An .ods cell
// carries the text the spreadsheet shows (its <text:p> paragraphs) beside
// its value, so this reader takes that text as it is: numbers, dates and
// booleans come out exactly as the spreadsheet showed them.
#include <orcus/sax_ns_parser.hpp>
#include <orcus/xml_namespace.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <new>

#include "sources/formats/cell_format.h"
#include "sources/formats/sheet_rows.h"
#include "sources/formats/xml_member.h"

namespace xv::sources {

namespace {

// Namespace URIs that in() compares element and attribute namespaces against; the prefixes a file
// uses do not matter.
constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
// Limits on the rows and columns kept, however large the repeat counts a file writes.
constexpr std::uint32_t kMaxRows = 1 << 20;
constexpr std::uint32_t kMaxColumns = 1 << 14;

// An element or attribute with no namespace has a null id and never matches.
bool in(orcus::xmlns_id_t ns, std::string_view uri) { return ns != nullptr && uri == ns; }

// A missing, non-numeric or zero count means one; larger counts are clamped, so "5000000" under
// kMaxRows gives 1048576.
std::uint32_t repeat_count(const std::string& value, std::uint32_t limit) {
  if (value.empty()) return 1;
  char* end = nullptr;
  const unsigned long n = std::strtoul(value.c_str(), &end, 10);
  if (end == value.c_str() || n == 0) return 1;
  return static_cast<std::uint32_t>(std::min<unsigned long>(n, limit));
}

// SAX handler for the namespace-aware parser over content.xml: attribute() gathers an element's
// attributes, start_element uses them, element depths mark where skipped parts and the table end,
// and each finished cell's shown text fills the row that is written into the chosen sheet.
class ContentHandler {
 public:
  void doctype(const orcus::sax::doctype_declaration&) {}
  void start_declaration(std::string_view) {}
  void end_declaration(std::string_view) {}
  void attribute(std::string_view, std::string_view) {}
  void attribute(const orcus::sax_ns_parser_attribute& a) {
    attributes_.push_back({a.ns, std::string(a.name), std::string(a.value)});
  }

  void start_element(const orcus::sax_ns_parser_element& e) {
    // Takes this element's attributes and leaves the vector empty for the next element.
    const auto attributes = std::move(attributes_);
    attributes_.clear();
    // Depth rises before any early return so that end_element, which lowers it for every element,
    // stays in step.
    ++depth_;
    if (skip_depth_ != 0) return;
    if (in(e.ns, kOffice) && e.name == "annotation") {  // a comment, not the cell's text
      skip_depth_ = depth_;
      return;
    }
    // The first table is always collected; a later one is collected only when the first is not
    // named Dictionary and none was found before. With sheets Notes, dictionary and Dictionary,
    // the second is read and the third is ignored.
    if (in(e.ns, kTable) && e.name == "table") {
      if (table_depth_ != 0) {  // a table inside a cell: not read
        skip_depth_ = depth_;
        return;
      }
      table_depth_ = depth_;
      const std::string name = value_of(attributes, kTable, "name");
      ++tables_;
      current_ = nullptr;
      if (tables_ == 1) {
        current_ = &first_;
        first_is_dictionary_ = is_dictionary_sheet(name);
      } else if (!found_dictionary_ && !first_is_dictionary_ && is_dictionary_sheet(name)) {
        current_ = &dictionary_;
        found_dictionary_ = true;
      }
      row_number_ = 0;
      return;
    }
    if (table_depth_ == 0) return;
    if (in(e.ns, kTable) && e.name == "table-row") {
      row_ = {};
      row_times_ = repeat_count(value_of(attributes, kTable, "number-rows-repeated"), kMaxRows);
      column_ = 0;
      return;
    }
    // Covered cells take a column like any other, so the cells after them keep their places.
    if (in(e.ns, kTable) && (e.name == "table-cell" || e.name == "covered-table-cell")) {
      cell_open_ = true;
      cell_text_.clear();
      paragraphs_ = 0;
      cell_times_ =
          repeat_count(value_of(attributes, kTable, "number-columns-repeated"), kMaxColumns);
      value_type_ = value_of(attributes, kOffice, "value-type");
      // Picks the attribute that holds the value for this type; float, percentage and currency
      // read office:value.
      value_ = value_of(attributes, kOffice,
                        value_type_ == "boolean"  ? "boolean-value"
                        : value_type_ == "date"   ? "date-value"
                        : value_type_ == "time"   ? "time-value"
                        : value_type_ == "string" ? "string-value"
                                                  : "value");
      return;
    }
    if (!cell_open_ || !in(e.ns, kText)) return;
    if (e.name == "p" || e.name == "h") {
      // Paragraphs after the first start on a new line within the cell.
      if (paragraphs_++ > 0) cell_text_.push_back('\n');
      in_paragraph_ = true;
      last_was_space_ = true;  // white space at a paragraph's start is dropped
    } else if (e.name == "s") {
      // <text:s> stands for text:c spaces, or one when c is absent; these spaces are kept as
      // written and white space after them still adds a space.
      const std::uint32_t n = repeat_count(value_of(attributes, kText, "c"), 1 << 16);
      cell_text_.append(n, ' ');
      last_was_space_ = false;
    } else if (e.name == "tab") {
      cell_text_.push_back('\t');
      last_was_space_ = false;
    } else if (e.name == "line-break") {
      cell_text_.push_back('\n');
      last_was_space_ = true;
    }
  }

  void end_element(const orcus::sax_ns_parser_element& e) {
    // The depth before lowering equals the depth start_element recorded for this element, which is
    // what skip_depth_ and table_depth_ hold.
    const int depth = depth_--;
    if (skip_depth_ != 0) {
      if (depth == skip_depth_) skip_depth_ = 0;
      return;
    }
    // Closing the table stops collection; the next table is chosen again in start_element.
    if (depth == table_depth_) {
      table_depth_ = 0;
      current_ = nullptr;
      return;
    }
    if (table_depth_ == 0) return;
    if (in(e.ns, kTable) && e.name == "table-row") {
      end_row();
    } else if (in(e.ns, kTable) && (e.name == "table-cell" || e.name == "covered-table-cell")) {
      end_cell();
    } else if (in(e.ns, kText) && (e.name == "p" || e.name == "h")) {
      in_paragraph_ = false;
    }
  }

  void characters(std::string_view text, bool) {
    if (!cell_open_ || !in_paragraph_ || skip_depth_ != 0) return;
    // XML white space in a paragraph is one space (spaces that count are <text:s/>).
    for (const char c : text) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        if (!last_was_space_) cell_text_.push_back(' ');
        last_was_space_ = true;
      } else {
        cell_text_.push_back(c);
        last_was_space_ = false;
      }
    }
  }

  bool has_tables() const { return tables_ > 0; }
  // The Dictionary sheet found after the first, or else the first sheet, which may itself be named
  // Dictionary.
  SheetRows& chosen() { return found_dictionary_ ? dictionary_ : first_; }

 private:
  struct Attribute {
    orcus::xmlns_id_t ns;
    std::string name, value;
  };

  static std::string value_of(const std::vector<Attribute>& attributes, std::string_view ns,
                              std::string_view name) {
    for (const Attribute& a : attributes) {
      if (in(a.ns, ns) && a.name == name) return a.value;
    }
    return {};
  }

  // The cell's shown text; a cell written without one shows its value.
  std::string shown_text() const {
    // Any paragraph makes the text what the cell shows, even when that text is empty; a cell with
    // neither a paragraph nor a type shows nothing.
    if (paragraphs_ > 0 || value_type_.empty()) return cell_text_;
    if (value_type_ == "boolean") return value_ == "true" ? "TRUE" : "FALSE";
    // Drops a midnight time part; a value without one comes back whole, because find then returns
    // npos.
    if (value_type_ == "date") return value_.substr(0, value_.find("T00:00:00"));
    if (value_type_ == "float" || value_type_ == "percentage" || value_type_ == "currency") {
      char* end = nullptr;
      const double v = std::strtod(value_.c_str(), &end);
      return end != value_.c_str() ? general_number(v) : value_;
    }
    return value_;
  }

  void end_cell() {
    cell_open_ = false;
    in_paragraph_ = false;
    const std::string text = shown_text();
    // An empty cell writes nothing but still moves the column, so trailing repeated blank cells
    // never widen the row. With column_ 2 and "x" repeated 3 times, cells 2 to 4 become "x" and
    // column_ becomes 5.
    if (current_ != nullptr && !text.empty() && column_ < kMaxColumns) {
      const std::uint32_t times = std::min(cell_times_, kMaxColumns - column_);
      if (row_.size() < column_ + times) row_.resize(column_ + times);
      for (std::uint32_t i = 0; i < times; ++i) row_[column_ + i] = text;
    }
    column_ = std::min(kMaxColumns, column_ + cell_times_);
  }

  void end_row() {
    // Repeats are clamped to the rows left under kMaxRows, counted over every row, including empty
    // and discarded ones: a row repeated 5 times at row number kMaxRows - 1 is kept once.
    const std::uint32_t times = std::min(row_times_, kMaxRows - std::min(kMaxRows, row_number_));
    row_number_ += row_times_;
    // Rows with no non-empty cell, rows of tables that are not collected and rows past the limit
    // are dropped.
    if (current_ == nullptr || row_.empty() || times == 0) return;
    current_->rows.push_back({std::move(row_), times});
    row_ = {};
  }

  std::vector<Attribute> attributes_;
  // Depths of the current element, of the element being skipped and of the open table; zero means
  // none.
  int depth_ = 0, skip_depth_ = 0, table_depth_ = 0;
  int tables_ = 0;
  bool first_is_dictionary_ = false, found_dictionary_ = false;
  SheetRows first_, dictionary_;
  SheetRows* current_ = nullptr;
  std::vector<std::string> row_;
  std::uint32_t row_times_ = 1, row_number_ = 0, column_ = 0, cell_times_ = 1;
  bool cell_open_ = false, in_paragraph_ = false, last_was_space_ = false;
  int paragraphs_ = 0;
  std::string cell_text_, value_type_, value_;
};

}  // namespace

// Checks the mimetype member when it is present, parses content.xml with the handler above and
// moves the chosen sheet into `sheet`; an archive without a mimetype member is still read.
Status read_ods_rows(std::string_view bytes, const std::string& name, SheetRows& sheet) {
  const std::string what = name + ": not a readable OpenDocument spreadsheet (.ods)";
  return read_archive(bytes, name, what, [&](const orcus::zip_archive& archive) -> Status {
    std::vector<unsigned char> buffer;
    if (read_member(archive, "mimetype", buffer)) {
      const std::string_view type(reinterpret_cast<const char*>(buffer.data()), buffer.size());
      // Only the first 46 bytes, the length of the spreadsheet type, are compared, so types that
      // extend it also pass; the message quotes at most 80 bytes of the type.
      if (type.substr(0, 46) != "application/vnd.oasis.opendocument.spreadsheet") {
        return Status::bad_input(name + ": not a spreadsheet (an OpenDocument file of type " +
                                 std::string(type.substr(0, 80)) + ")");
      }
    }
    if (!read_member(archive, "content.xml", buffer)) {
      return Status::bad_input(what + ": no content.xml");
    }
    orcus::xmlns_repository repository;
    orcus::xmlns_context context = repository.create_context();
    ContentHandler handler;
    parse_padded<orcus::sax_ns_parser<ContentHandler>>(buffer, context, handler);
    if (!handler.has_tables()) return Status::bad_input(what + ": it holds no sheet");
    sheet = std::move(handler.chosen());
    return {};
  });
}

}  // namespace xv::sources
