/*
 * Reduces markup to text in one left-to-right pass. Entities are decoded wherever '&' appears, and
 * a tag is recognised only when '<' is followed by a name character, '/', '!' or '?'. The tag's
 * lower-cased name, checked against the block list of the markup kind, decides whether it becomes
 * a line break. Other bytes pass through unchanged, so UTF-8 text is kept as it is.
 */
#include "sources/formats/markup.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "sources/formats/utf8_text.h"

namespace xv::sources {

namespace {

// Named entities that are decoded; an entry whose code point is 0 is consumed and writes nothing.
constexpr std::pair<std::string_view, char32_t> kEntities[] = {
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", ' '},     {"shy", 0},        {"ndash", 0x2013}, {"mdash", 0x2014}, {"hellip", 0x2026},
    {"laquo", 0xAB},   {"raquo", 0xBB},   {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},
    {"rdquo", 0x201D}, {"bdquo", 0x201E}, {"middot", 0xB7},  {"bull", 0x2022},  {"copy", 0xA9},
    {"reg", 0xAE},     {"deg", 0xB0},     {"times", 0xD7},   {"divide", 0xF7},  {"sect", 0xA7},
    {"para", 0xB6},    {"euro", 0x20AC},  {"trade", 0x2122}, {"larr", 0x2190},  {"rarr", 0x2192},
};

// Elements whose start and end break the line.
constexpr std::string_view kHtmlBlocks[] = {
    "address", "article", "blockquote", "br",      "dd",    "div", "dl",     "dt", "footer",
    "h1",      "h2",      "h3",         "h4",      "h5",    "h6",  "header", "hr", "li",
    "ol",      "p",       "pre",        "section", "table", "tr",  "ul"};
// XDXF: <tr> is a transcription there, not a table row.
constexpr std::string_view kXdxfBlocks[] = {"br", "def", "div", "ex", "p"};

template <std::size_t N>
bool is_one_of(const std::string& name, const std::string_view (&names)[N]) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == ':';
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Decodes the entity starting at text[at] == '&' into `out`; returns the
// position after it, or at + 1 (and appends '&') when it is not one.
std::size_t decode_entity(std::string_view text, std::size_t at, std::string& out) {
  const std::size_t semicolon = text.find(';', at + 1);
  // No ';' within 12 bytes of the '&' means no entity, which also limits the name to 11 bytes.
  if (semicolon == std::string_view::npos || semicolon - at > 12) {
    out.push_back('&');
    return at + 1;
  }
  const std::string_view name = text.substr(at + 1, semicolon - at - 1);
  if (!name.empty() && name[0] == '#') {
    const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    const std::string_view digits = name.substr(hex ? 2 : 1);
    std::uint32_t value = 0;
    bool ok = !digits.empty();
    for (const char c : digits) {
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      // A character that is not a digit of the chosen base makes the whole entity literal text, as
      // with &#xZZ;.
      if (d < 0 || value > 0x10FFFF) {
        ok = false;
        break;
      }
      value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    }
    // &#0; and digit-less forms such as &#; fall through and stay literal; the numeric no-break
    // space becomes a plain space, as &nbsp; does.
    if (ok && value != 0) {
      append_utf8(out, value == 0xA0 ? U' ' : static_cast<char32_t>(value));
      return semicolon + 1;
    }
  } else {
    for (const auto& [entity, code_point] : kEntities) {
      if (entity == name) {
        if (code_point != 0) append_utf8(out, code_point);
        return semicolon + 1;
      }
    }
  }
  out.push_back('&');
  return at + 1;
}

}  // namespace

std::string markup_to_text(std::string_view text, Markup kind) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '&') {
      at = decode_entity(text, at, out);
      continue;
    }
    if (c == '\n' || c == '\r') {
      // In HTML a source line break is white space, so CR LF gives two spaces; Pango and XDXF
      // write one line break for each CR or LF.
      out.push_back(kind == Markup::html ? ' ' : '\n');
      ++at;
      continue;
    }
    // A '<' followed by a space, '=' or nothing is ordinary text, as in "a < b".
    const bool tag_like = c == '<' && at + 1 < text.size() &&
                          (is_name_char(text[at + 1]) || text[at + 1] == '/' ||
                           text[at + 1] == '!' || text[at + 1] == '?');
    if (!tag_like) {
      out.push_back(c);
      ++at;
      continue;
    }
    if (text.substr(at, 4) == "<!--") {
      const std::size_t end = text.find("-->", at + 4);
      // A comment with no end hides the rest of the text.
      at = end == std::string_view::npos ? text.size() : end + 3;
      continue;
    }
    const std::size_t end = text.find('>', at);
    if (end == std::string_view::npos) break;  // a tag cut short: nothing more to show
    const bool closing = text[at + 1] == '/';
    // The name is the run of name characters after '<' or '</'; for "<?xml ...?>" it is empty, so
    // such tags produce nothing.
    std::size_t name_end = at + (closing ? 2 : 1);
    while (name_end < end && is_name_char(text[name_end])) ++name_end;
    const std::string name =
        lower(text.substr(at + (closing ? 2 : 1), name_end - at - (closing ? 2 : 1)));
    at = end + 1;
    if (!closing && kind == Markup::html && (name == "script" || name == "style")) {
      // Searches the lower-cased rest of the text for the close tag and resumes there, so that tag
      // is then read as an ordinary one; without a close tag, the rest of the text is dropped.
      const std::size_t close = lower(text.substr(at)).find("</" + name);
      if (close == std::string::npos) break;
      at += close;
      continue;
    }
    // Opening and closing tags of a block both add a break, so "<p>e</p>" gives "\ne\n".
    if (kind == Markup::xdxf ? is_one_of(name, kXdxfBlocks) : is_one_of(name, kHtmlBlocks)) {
      out.push_back('\n');
    }
  }
  return out;
}

}  // namespace xv::sources
