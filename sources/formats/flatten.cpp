/*
 * Splits the text at each line end, passes each line through collapse_white_space and skips the
 * empty results. The first non-empty line is dropped when it equals the collapsed headword, and
 * the remaining lines are joined with " | ".
 */
#include "sources/formats/flatten.h"

namespace xv::sources {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

}  // namespace

std::string collapse_white_space(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  bool pending_space = false;
  for (const char c : line) {
    if (is_blank(c) || c == '\r' || c == '\n') {
      // Blanks before the first character set no pending space, and trailing blanks never emit
      // one, so " a \t b " gives "a b".
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out.push_back(' ');
    pending_space = false;
    out.push_back(c);
  }
  return out;
}

std::string flatten_definition(std::string_view text, std::string_view headword) {
  const std::string head = collapse_white_space(headword);
  std::string out;
  out.reserve(text.size());
  bool first_line = true;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string line = collapse_white_space(text.substr(at, end - at));
    at = end + 1;
    // A CR directly followed by LF is a single line end; a lone CR or LF also ends a line.
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++at;
    if (line.empty()) continue;
    // Only the first non-empty line is compared, so later lines equal to the headword stay.
    if (first_line) {
      first_line = false;
      if (line == head) continue;
    }
    if (!out.empty()) out += " | ";
    out += line;
  }
  return out;
}

}  // namespace xv::sources
