/*
 * Reads a dictd dictionary by walking its index line by line, decoding each entry's base-64 offset
 * and length and reading that range from a DictText opened beside the index. Lines whose key has a
 * 00-database prefix become name and value pairs in the optional info. Every other line becomes an
 * Entry handed to the callback, whose error stops the walk. When the index holds a search key
 * rather than the headword, headword_for recovers the headword from the entry's first line by
 * reducing its prefixes with dictd_search_key.
 */
#include "sources/formats/dictd.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <utility>
#include <vector>

#include "sources/formats/dict_text.h"
#include "sources/formats/file_bytes.h"
#include "sources/formats/flatten.h"
#include "sources/formats/utf8_text.h"

namespace xv::sources {

namespace {

// Maps the base-64 alphabet to 0 to 63 in order, with 'A' 0, 'a' 26 and '0' 52; any other byte
// gives -1.
int digit_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The name of a 00-database entry without its prefix, or nothing.
std::optional<std::string_view> database_entry_name(std::string_view key) {
  // Returns what follows the prefix, so "00-database-short" gives "short".
  for (const std::string_view prefix : {"00-database-", "00database"}) {
    if (key.substr(0, prefix.size()) == prefix) return key.substr(prefix.size());
  }
  return std::nullopt;
}

std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', at);
    // substr with npos takes the rest of the line; an empty field between two tabs is kept, so the
    // fields keep their positions.
    fields.push_back(line.substr(at, tab == std::string_view::npos ? tab : tab - at));
    if (tab == std::string_view::npos) return fields;
    at = tab + 1;
  }
}

bool starts_with_word(std::string_view line, std::string_view word) {
  return line.substr(0, word.size()) == word &&
         (line.size() == word.size() || line[word.size()] == ' ');
}

// The headword as the entry writes it (see read_dictd).
std::string headword_for(const std::string& key, std::string_view text) {
  // Only the first line is used, with runs of white space collapsed, so word ends are single
  // spaces.
  const std::string line = collapse_white_space(text.substr(0, text.find_first_of("\r\n")));
  if (starts_with_word(line, key)) return key;
  std::size_t best = std::string::npos;
  // Each end at a space or at the line's end is tried, and the last that reduces to the key wins,
  // giving the longest matching run of whole words.
  for (std::size_t end = 0; end <= line.size(); ++end) {
    if (end != line.size() && line[end] != ' ') continue;
    if (end > 0 && dictd_search_key(std::string_view(line).substr(0, end)) == key) best = end;
  }
  return best == std::string::npos ? key : line.substr(0, best);
}

// An I/O error keeps its kind and error number; any other error becomes bad input, its message
// given the index line.
Status at_line(const Status& status, const std::string& index_path, std::size_t line) {
  std::string message =
      status.message() + " (" + index_path + " line " + std::to_string(line) + ")";
  if (status.is(StatusKind::io)) return Status::io(std::move(message), status.error_number());
  return Status::bad_input(std::move(message));
}

}  // namespace

std::optional<std::uint64_t> decode_dictd_number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    const int d = digit_value(c);
    // The value must fit in 58 bits before each shift, so "P//////////" (11 digits) gives
    // UINT64_MAX while "QAAAAAAAAAA" is rejected.
    if (d < 0 || value > (UINT64_MAX >> 6)) return std::nullopt;
    value = value << 6 | static_cast<unsigned>(d);
  }
  return value;
}

std::string dictd_search_key(std::string_view headword) {
  std::string key;
  const auto* s = reinterpret_cast<const std::uint8_t*>(headword.data());
  const auto length = static_cast<std::int32_t>(headword.size());
  bool pending_space = false;
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    // Malformed UTF-8 gives a negative code point and is skipped.
    if (c < 0) continue;
    if (u_isUWhiteSpace(c)) {
      // A space is only remembered after some key text and is written before the next kept
      // character, so leading, trailing and repeated spaces vanish; punctuation is dropped without
      // breaking the run, so "a- /a/" becomes "a a".
      pending_space = !key.empty();
    } else if (u_isalnum(c)) {
      if (pending_space) key.push_back(' ');
      pending_space = false;
      append_utf8(key, static_cast<char32_t>(u_tolower(c)));
    }
  }
  return key;
}

Status read_dictd(const std::string& index_path, const EntryFn& on_entry, DictInfo* info) {
  std::string index;
  if (Status status = read_file_bytes(index_path, index); !status) return status;
  DictText text;
  // The text is looked up beside the index under the same base name.
  if (Status status = text.open(without_suffix(index_path, ".index")); !status) return status;

  std::string_view rest = index;
  std::size_t line_number = 0;
  std::string data;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    ++line_number;
    // Lines ending in CRLF are accepted.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::vector<std::string_view> fields = split_tabs(line);
    if (fields.size() < 3) {
      return Status::bad_input(index_path + " line " + std::to_string(line_number) +
                               ": not a dictd index line (HEADWORD, OFFSET and LENGTH "
                               "separated by tabs)");
    }
    const std::optional<std::uint64_t> offset = decode_dictd_number(fields[1]);
    const std::optional<std::uint64_t> length = decode_dictd_number(fields[2]);
    if (!offset || !length) {
      return Status::bad_input(index_path + " line " + std::to_string(line_number) +
                               ": bad offset or length '" + std::string(fields[1]) + "' '" +
                               std::string(fields[2]) + "'");
    }
    if (Status status = text.read(*offset, *length, data); !status) {
      return at_line(status, index_path, line_number);
    }
    std::string key = as_utf8(fields[0]);
    const std::string body = as_utf8(data);
    if (const auto name = database_entry_name(key)) {
      // Info values are flattened with the full key, prefix included.
      if (info != nullptr)
        info->items.emplace_back(std::string(*name), flatten_definition(body, key));
      continue;
    }
    Entry entry;
    // A non-empty fourth column holds the headword as written and is used as it stands.
    entry.headword =
        fields.size() > 3 && !fields[3].empty() ? as_utf8(fields[3]) : headword_for(key, body);
    entry.definition = flatten_definition(body, entry.headword);
    if (Status status = on_entry(std::move(entry)); !status) return status;
  }
  return {};
}

}  // namespace xv::sources
