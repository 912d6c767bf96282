// Excel workbooks (.xlsx), read with liborcus's import into the few
// interfaces a dictionary needs: shared strings, number formats (to show
// numbers and dates as the workbook does), the cells of the first sheet and
// of the one named Dictionary, and formulas' stored results.
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <cctype>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "sources/formats/cell_format.h"
#include "sources/formats/sheet_rows.h"

namespace xv::sources {

namespace {

namespace ss = orcus::spreadsheet;
namespace iface = orcus::spreadsheet::iface;

// The largest sheet either format allows.
constexpr ss::row_t kMaxRows = 1 << 20;
constexpr ss::col_t kMaxColumns = 1 << 14;

struct Cell {
  enum Kind : unsigned char { empty, text, numeric, boolean, date_time };
  Kind kind = empty;
  std::size_t xf = 0;                // the cell's format, for numbers
  double number = 0;                 // number; boolean (0 or 1)
  std::string shown;                 // text; date_time (already shown)
  std::size_t string_id = SIZE_MAX;  // text from the shared strings
};

// The strings of a workbook (.xlsx's shared strings; every string of an .ods).
class SharedStrings final : public iface::import_shared_strings {
 public:
  std::size_t append(std::string_view s) override {
    strings_.emplace_back(s);
    return strings_.size() - 1;
  }
  std::size_t add(std::string_view s) override {
    const auto [it, added] = index_.try_emplace(std::string(s), strings_.size());
    if (added) strings_.emplace_back(s);
    return it->second;
  }
  void set_segment_font(std::size_t) override {}
  void set_segment_bold(bool) override {}
  void set_segment_italic(bool) override {}
  void set_segment_font_name(std::string_view) override {}
  void set_segment_font_size(double) override {}
  void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                              ss::color_elem_t) override {}
  void append_segment(std::string_view s) override { segments_ += s; }
  std::size_t commit_segments() override {
    const std::size_t id = append(segments_);
    segments_.clear();
    return id;
  }
  const std::string& at(std::size_t id) const {
    static const std::string kNone;
    return id < strings_.size() ? strings_[id] : kNone;
  }

 private:
  std::vector<std::string> strings_;
  std::unordered_map<std::string, std::size_t> index_;
  std::string segments_;
};

// Number formats and which cell format uses which; the rest of the styles
// is not needed.
class Styles final : public iface::import_styles {
 public:
  std::string_view code_of_xf(std::size_t xf) const {
    const auto x = xf_formats_.find(xf);
    const std::size_t id = x == xf_formats_.end() ? 0 : x->second;
    const auto custom = codes_.find(id);
    if (custom != codes_.end()) return custom->second;
    const std::string_view builtin = builtin_number_format(id);
    return builtin.empty() ? std::string_view("General") : builtin;
  }

  void set_font_count(std::size_t) override {}
  void set_font_bold(bool) override {}
  void set_font_italic(bool) override {}
  void set_font_name(std::string_view) override {}
  void set_font_size(double) override {}
  void set_font_underline(ss::underline_t) override {}
  void set_font_underline_width(ss::underline_width_t) override {}
  void set_font_underline_mode(ss::underline_mode_t) override {}
  void set_font_underline_type(ss::underline_type_t) override {}
  void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                ss::color_elem_t) override {}
  void set_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                      ss::color_elem_t) override {}
  void set_strikethrough_style(ss::strikethrough_style_t) override {}
  void set_strikethrough_type(ss::strikethrough_type_t) override {}
  void set_strikethrough_width(ss::strikethrough_width_t) override {}
  void set_strikethrough_text(ss::strikethrough_text_t) override {}
  std::size_t commit_font() override { return fonts_++; }
  void set_fill_count(std::size_t) override {}
  void set_fill_pattern_type(ss::fill_pattern_t) override {}
  void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                         ss::color_elem_t) override {}
  void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                         ss::color_elem_t) override {}
  std::size_t commit_fill() override { return fills_++; }
  void set_border_count(std::size_t) override {}
  void set_border_style(ss::border_direction_t, ss::border_style_t) override {}
  void set_border_color(ss::border_direction_t, ss::color_elem_t, ss::color_elem_t,
                        ss::color_elem_t, ss::color_elem_t) override {}
  void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
  std::size_t commit_border() override { return borders_++; }
  void set_cell_hidden(bool) override {}
  void set_cell_locked(bool) override {}
  void set_cell_print_content(bool) override {}
  void set_cell_formula_hidden(bool) override {}
  std::size_t commit_cell_protection() override { return protections_++; }
  void set_number_format_count(std::size_t) override {}
  void set_number_format_identifier(std::size_t id) override { format_id_ = id; }
  void set_number_format_code(std::string_view s) override { format_code_ = s; }
  std::size_t commit_number_format() override {
    codes_[format_id_] = format_code_;
    format_code_.clear();
    return number_formats_++;
  }
  void set_cell_xf_count(std::size_t) override {}
  void set_cell_style_xf_count(std::size_t) override {}
  void set_dxf_count(std::size_t) override {}
  void set_xf_font(std::size_t) override {}
  void set_xf_fill(std::size_t) override {}
  void set_xf_border(std::size_t) override {}
  void set_xf_protection(std::size_t) override {}
  void set_xf_number_format(std::size_t id) override { xf_format_ = id; }
  void set_xf_style_xf(std::size_t) override {}
  void set_xf_apply_alignment(bool) override {}
  void set_xf_horizontal_alignment(ss::hor_alignment_t) override {}
  void set_xf_vertical_alignment(ss::ver_alignment_t) override {}
  std::size_t commit_cell_xf() override {
    xf_formats_[cell_xfs_] = xf_format_;
    xf_format_ = 0;
    return cell_xfs_++;
  }
  std::size_t commit_cell_style_xf() override {
    xf_format_ = 0;
    return style_xfs_++;
  }
  std::size_t commit_dxf() override {
    xf_format_ = 0;
    return dxfs_++;
  }
  void set_cell_style_count(std::size_t) override {}
  void set_cell_style_name(std::string_view) override {}
  void set_cell_style_xf(std::size_t) override {}
  void set_cell_style_builtin(std::size_t) override {}
  void set_cell_style_parent_name(std::string_view) override {}
  std::size_t commit_cell_style() override { return cell_styles_++; }

 private:
  std::map<std::size_t, std::string> codes_;       // number format id -> code
  std::map<std::size_t, std::size_t> xf_formats_;  // cell format -> number format id
  std::size_t format_id_ = 0, xf_format_ = 0;
  std::string format_code_;
  std::size_t fonts_ = 0, fills_ = 0, borders_ = 0, protections_ = 0, number_formats_ = 0;
  std::size_t cell_xfs_ = 0, style_xfs_ = 0, dxfs_ = 0, cell_styles_ = 0;
};

class Sheet;

// A formula cell's stored result, kept as the cell's value.
class Formula final : public iface::import_formula {
 public:
  explicit Formula(Sheet& sheet) : sheet_(sheet) {}
  void set_position(ss::row_t row, ss::col_t col) override {
    row_ = row;
    col_ = col;
    cell_ = Cell();
  }
  void set_formula(ss::formula_grammar_t, std::string_view) override {}
  void set_shared_formula_index(std::size_t) override {}
  void set_result_string(std::string_view value) override {
    cell_.kind = Cell::text;
    cell_.shown = value;
  }
  void set_result_value(double value) override {
    cell_.kind = Cell::numeric;
    cell_.number = value;
  }
  void set_result_bool(bool value) override {
    cell_.kind = Cell::boolean;
    cell_.number = value ? 1 : 0;
  }
  void set_result_empty() override { cell_ = Cell(); }
  void commit() override;

 private:
  Sheet& sheet_;
  ss::row_t row_ = 0;
  ss::col_t col_ = 0;
  Cell cell_;
};

// The cells of one sheet, by row and column; a sheet not kept ignores them.
class Sheet final : public iface::import_sheet {
 public:
  Sheet(std::string name, bool kept) : name_(std::move(name)), kept_(kept), formula_(*this) {}

  const std::string& name() const { return name_; }
  const std::map<ss::row_t, std::vector<Cell>>& rows() const { return rows_; }

  Cell* cell(ss::row_t row, ss::col_t col) {
    if (!kept_ || row < 0 || col < 0 || row >= kMaxRows || col >= kMaxColumns) return nullptr;
    std::vector<Cell>& cells = rows_[row];
    if (cells.size() <= static_cast<std::size_t>(col))
      cells.resize(static_cast<std::size_t>(col) + 1);
    return &cells[static_cast<std::size_t>(col)];
  }
  void put(ss::row_t row, ss::col_t col, Cell value) {
    if (Cell* c = cell(row, col)) {
      const std::size_t xf = c->xf;
      *c = std::move(value);
      c->xf = xf;
    }
  }

  iface::import_formula* get_formula() override { return &formula_; }
  void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override {
    Cell c;
    c.kind = Cell::text;
    c.shown = s;
    put(row, col, std::move(c));
  }
  void set_string(ss::row_t row, ss::col_t col, ss::string_id_t id) override {
    Cell c;
    c.kind = Cell::text;
    c.string_id = id;
    put(row, col, std::move(c));
  }
  void set_value(ss::row_t row, ss::col_t col, double value) override {
    Cell c;
    c.kind = Cell::numeric;
    c.number = value;
    put(row, col, std::move(c));
  }
  void set_bool(ss::row_t row, ss::col_t col, bool value) override {
    Cell c;
    c.kind = Cell::boolean;
    c.number = value ? 1 : 0;
    put(row, col, std::move(c));
  }
  void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour,
                     int minute, double second) override {
    Cell c;
    c.kind = Cell::date_time;
    c.shown = format_date_time(year, month, day, hour, minute, second);
    put(row, col, std::move(c));
  }
  void set_format(ss::row_t row, ss::col_t col, std::size_t xf) override {
    if (Cell* c = cell(row, col)) c->xf = xf;
  }
  void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, std::size_t) override {}
  void fill_down_cells(ss::row_t row, ss::col_t col, ss::row_t count) override {
    if (!kept_ || count <= 0 || count > kMaxRows) return;
    Cell* source = cell(row, col);
    if (source == nullptr) return;
    const Cell copy = *source;
    for (ss::row_t r = 1; r <= count && row + r < kMaxRows; ++r) {
      if (Cell* c = cell(row + r, col)) *c = copy;
    }
  }
  ss::range_size_t get_sheet_size() const override { return {kMaxRows, kMaxColumns}; }

 private:
  std::string name_;
  bool kept_;
  Formula formula_;
  std::map<ss::row_t, std::vector<Cell>> rows_;
};

void Formula::commit() { sheet_.put(row_, col_, std::move(cell_)); }

class DateSystem final : public iface::import_global_settings {
 public:
  int origin_days() const { return origin_days_; }
  void set_origin_date(int year, int month, int day) override {
    origin_days_ = year == 1904 && month == 1 && day == 1 ? 1462 : 0;
  }
  void set_default_formula_grammar(ss::formula_grammar_t grammar) override { grammar_ = grammar; }
  ss::formula_grammar_t get_default_formula_grammar() const override { return grammar_; }
  void set_character_set(orcus::character_set_t) override {}

 private:
  int origin_days_ = 0;
  ss::formula_grammar_t grammar_ = ss::formula_grammar_t::unknown;
};

// Cell references as formulas and names write them: A1, $B$2, A1:C3.
class References final : public iface::import_reference_resolver {
 public:
  ss::src_address_t resolve_address(std::string_view text) override {
    ss::src_address_t address{0, 0, 0};
    std::size_t i = 0;
    if (i < text.size() && text[i] == '$') ++i;
    long column = 0;
    const std::size_t letters = i;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])) &&
           column <= kMaxColumns) {
      column = column * 26 + (std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1);
      ++i;
    }
    if (i < text.size() && text[i] == '$') ++i;
    long row = 0;
    const std::size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) &&
           row <= kMaxRows) {
      row = row * 10 + (text[i] - '0');
      ++i;
    }
    if (i == letters || i == digits || i != text.size() || column == 0 || row == 0 ||
        column > kMaxColumns || row > kMaxRows) {
      throw std::invalid_argument("bad cell reference '" + std::string(text) + "'");
    }
    address.row = static_cast<ss::row_t>(row - 1);
    address.column = static_cast<ss::col_t>(column - 1);
    return address;
  }
  ss::src_range_t resolve_range(std::string_view text) override {
    const std::size_t colon = text.find(':');
    ss::src_range_t range{};
    range.first = resolve_address(text.substr(0, colon));
    range.last =
        colon == std::string_view::npos ? range.first : resolve_address(text.substr(colon + 1));
    return range;
  }
};

// Collects the first sheet and the first sheet named Dictionary.
class Workbook final : public iface::import_factory {
 public:
  iface::import_global_settings* get_global_settings() override { return &dates_; }
  iface::import_shared_strings* get_shared_strings() override { return &strings_; }
  iface::import_styles* get_styles() override { return &styles_; }
  iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override {
    return &references_;
  }
  iface::import_sheet* append_sheet(ss::sheet_t, std::string_view name) override {
    const bool kept = sheets_.empty() || (dictionary_ == nullptr && is_dictionary_sheet(name));
    sheets_.push_back(std::make_unique<Sheet>(std::string(name), kept));
    if (kept && sheets_.size() > 1) dictionary_ = sheets_.back().get();
    if (sheets_.size() == 1 && is_dictionary_sheet(name)) dictionary_ = sheets_.back().get();
    return sheets_.back().get();
  }
  iface::import_sheet* get_sheet(std::string_view name) override {
    for (const auto& s : sheets_) {
      if (s->name() == name) return s.get();
    }
    return nullptr;
  }
  iface::import_sheet* get_sheet(ss::sheet_t index) override {
    return index >= 0 && static_cast<std::size_t>(index) < sheets_.size()
               ? sheets_[static_cast<std::size_t>(index)].get()
               : nullptr;
  }
  void finalize() override {}

  bool has_sheets() const { return !sheets_.empty(); }
  const Sheet* chosen() const {
    if (dictionary_ != nullptr) return dictionary_;
    return sheets_.empty() ? nullptr : sheets_.front().get();
  }

  std::string shown(const Cell& cell) const {
    switch (cell.kind) {
      case Cell::empty:
        return {};
      case Cell::text:
        return cell.string_id == SIZE_MAX ? cell.shown : strings_.at(cell.string_id);
      case Cell::numeric:
        return format_number(cell.number, styles_.code_of_xf(cell.xf), dates_.origin_days());
      case Cell::boolean:
        return cell.number != 0 ? "TRUE" : "FALSE";
      case Cell::date_time:
        return cell.shown;
    }
    return {};
  }

 private:
  DateSystem dates_;
  SharedStrings strings_;
  Styles styles_;
  References references_;
  std::vector<std::unique_ptr<Sheet>> sheets_;
  Sheet* dictionary_ = nullptr;
};

// The chosen sheet's cells as shown.
void shown_rows(const Workbook& book, SheetRows& out) {
  const Sheet* sheet = book.chosen();
  if (sheet == nullptr) return;
  for (const auto& [row, cells] : sheet->rows()) {
    SheetRows::Row shown;
    shown.cells.reserve(cells.size());
    for (const Cell& cell : cells) shown.cells.push_back(book.shown(cell));
    out.rows.push_back(std::move(shown));
  }
}

}  // namespace

Status read_xlsx_rows(std::string_view bytes, const std::string& name, SheetRows& sheet) {
  const std::string what = name + ": not a readable Excel workbook (.xlsx)";
  Workbook book;
  try {
    orcus::orcus_xlsx filter(&book);
    filter.read_stream(bytes);
  } catch (const std::bad_alloc&) {
    return Status::error(name + ": out of memory");
  } catch (const std::exception& e) {
    return Status::error(what + ": " + e.what());
  } catch (...) {
    return Status::error(what);
  }
  if (!book.has_sheets()) return Status::error(what + ": it holds no sheet");
  shown_rows(book, sheet);
  return {};
}

}  // namespace xv::sources
