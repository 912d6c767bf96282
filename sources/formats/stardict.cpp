/*
 * Reads a StarDict dictionary into entries. parse_ifo checks the .ifo header and collects its
 * key/value lines and counts. read_stardict then loads the .idx, plain or gzipped, checks its size
 * against idxfilesize and opens the dictionary text through DictText. It walks the index twice:
 * first to check that every word's offset and length lie within the text and that the word count
 * is right, then to read each word's data. In the second walk, entry_text and add_field turn the
 * fields into lines and the caller receives a flattened Entry, so a damaged index fails before any
 * entry is delivered.
 */
#include "sources/formats/stardict.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "sources/formats/dict_text.h"
#include "sources/formats/file_bytes.h"
#include "sources/formats/flatten.h"
#include "sources/formats/markup.h"
#include "sources/formats/utf8_text.h"

namespace xv::sources {

namespace {

// The .ifo's first line must equal this after trimming.
constexpr std::string_view kMagic = "StarDict's dict ifo file";

// items keeps every KEY=VALUE line in file order, duplicates included. offset_bits stays 32 unless
// idxoffsetbits says 64. An empty same_type_sequence means each field carries its own type letter.
struct Ifo {
  std::vector<std::pair<std::string, std::string>> items;
  std::uint64_t word_count = 0;
  std::uint64_t idx_file_size = 0;
  int offset_bits = 32;
  std::string same_type_sequence;
};

// At most 18 digits keeps the value below 10^18, so it cannot overflow uint64. Signs, spaces and
// empty text give nullopt. Example: "41" gives 41, "4a" gives nullopt.
std::optional<std::uint64_t> parse_count(std::string_view digits) {
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

// Trims spaces and tabs at both ends and a carriage return at the end, so CRLF lines read like LF
// ones.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

Status parse_ifo(const std::string& path, std::string_view text, Ifo& ifo) {
  // Skips a UTF-8 byte order mark before the magic line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::size_t first_end = text.find('\n');
  if (trim(text.substr(0, first_end)) != kMagic) {
    return Status::bad_input(path + ": not a StarDict .ifo file (its first line is not \"" +
                             std::string(kMagic) + "\")");
  }
  // When the file is only the magic line, nothing is left to read and the version check below
  // fails.
  std::string_view rest = first_end == std::string_view::npos ? "" : text.substr(first_end + 1);
  std::string version;
  bool have_count = false, have_size = false;
  std::string offset_bits;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = trim(rest.substr(0, end));
    // Advances past the line and its newline, or to the end for a last line without one.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const std::size_t equals = line.find('=');
    // Blank lines and lines without '=' are ignored; only the first '=' splits, so a value may
    // itself contain '='.
    if (line.empty() || equals == std::string_view::npos) continue;
    const std::string key(trim(line.substr(0, equals)));
    // Values are made UTF-8, with non-UTF-8 read as ISO 8859-1, before they are kept or compared.
    const std::string value = as_utf8(trim(line.substr(equals + 1)));
    ifo.items.emplace_back(key, value);
    if (key == "version") {
      version = value;
    } else if (key == "wordcount" || key == "idxfilesize") {
      const std::optional<std::uint64_t> n = parse_count(value);
      // A bad count stops the parse at once; a repeated good key overwrites the earlier value.
      if (!n) return Status::bad_input(path + ": bad " + key + " '" + value + "'");
      (key == "wordcount" ? ifo.word_count : ifo.idx_file_size) = *n;
      (key == "wordcount" ? have_count : have_size) = true;
    } else if (key == "idxoffsetbits") {
      offset_bits = value;
    } else if (key == "sametypesequence") {
      ifo.same_type_sequence = value;
    }
  }
  // A missing version stays empty and fails here as ''.
  if (version != "2.4.2" && version != "3.0.0") {
    return Status::bad_input(path + ": unknown StarDict version '" + version +
                             "' (2.4.2 and 3.0.0 are read)");
  }
  // Only one key is named: when both are missing, the message names wordcount.
  if (!have_count || !have_size) {
    return Status::bad_input(path + ": no " +
                             std::string(have_count ? "idxfilesize" : "wordcount"));
  }
  // Without idxoffsetbits the offsets stay 32 bits.
  if (!offset_bits.empty()) {
    if (offset_bits != "32" && offset_bits != "64") {
      return Status::bad_input(path + ": bad idxoffsetbits '" + offset_bits + "' (32 or 64)");
    }
    if (offset_bits == "64" && version != "3.0.0") {
      return Status::bad_input(path + ": idxoffsetbits=64 needs version 3.0.0");
    }
    ifo.offset_bits = offset_bits == "64" ? 64 : 32;
  }
  // Every type letter must be an ASCII letter; an empty sequence passes.
  for (const char c : ifo.same_type_sequence) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      return Status::bad_input(path + ": bad sametypesequence '" + ifo.same_type_sequence + "'");
    }
  }
  return {};
}

// Reads `bytes` bytes from `at` as an unsigned big-endian number, and the callers check the range
// first. Example: 00 00 01 02 gives 258.
std::uint64_t big_endian(std::string_view b, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | static_cast<unsigned char>(b[at + i]);
  return value;
}

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

// Appends the text of one field of type `type` to `lines`.
void add_field(char type, std::string_view value, std::string& lines) {
  // Upper-case types are binary and 'r' lists resources; neither adds a line or a newline.
  if (!is_lower(type) || type == 'r') return;  // binary data, resource lists
  std::string text;
  switch (type) {
    case 'g':
      text = markup_to_text(as_utf8(value), Markup::pango);
      break;
    case 'h':
      text = markup_to_text(as_utf8(value), Markup::html);
      break;
    case 'x':
    case 'k':
      text = markup_to_text(as_utf8(value), Markup::xdxf);
      break;
    case 't':
      // Phonetics go out in brackets, so "kɔt" becomes "[kɔt]".
      text.push_back('[');
      text += as_utf8(value);
      text.push_back(']');
      break;
    // m, l, y, w, n and other lower-case types are taken as plain text.
    default:
      text = as_utf8(value);
  }
  // Fields are joined by newlines, with none before the first.
  if (!lines.empty()) lines.push_back('\n');
  lines += text;
}

// The definition's lines from an entry's data; false when the data is not
// well formed.
bool entry_text(std::string_view data, const std::string& sequence, std::string& lines) {
  lines.clear();
  // With a sequence, the types come from it and none are read from the data.
  if (!sequence.empty()) {
    for (std::size_t i = 0; i < sequence.size(); ++i) {
      const char type = sequence[i];
      const bool last = i + 1 == sequence.size();
      std::size_t length;
      std::size_t skip = 0;
      if (last) {
        // The last field takes all the remaining data, with no terminator or length prefix.
        length = data.size();
      } else if (is_lower(type)) {
        // A text field that is not last ends at its NUL, which is skipped with it. With "mm" on
        // data holding one unterminated text, no NUL is found and the entry is refused.
        length = data.find('\0');
        if (length == std::string_view::npos) return false;
        skip = 1;
      } else {
        if (data.size() < 4) return false;
        // A binary field that is not last is preceded by a 4-byte big-endian length; a length past
        // the data is malformed.
        length = static_cast<std::size_t>(big_endian(data, 0, 4));
        data.remove_prefix(4);
        if (length > data.size()) return false;
      }
      add_field(type, data.substr(0, length), lines);
      data.remove_prefix(length + skip);
    }
    return true;
  }
  // Without a sequence, each field starts with its type byte.
  while (!data.empty()) {
    const char type = data[0];
    data.remove_prefix(1);
    if (is_lower(type)) {
      std::size_t length = data.find('\0');
      // The final text field may lack its NUL, and then it runs to the end of the data.
      if (length == std::string_view::npos) length = data.size();  // the last NUL left out
      add_field(type, data.substr(0, length), lines);
      data.remove_prefix(std::min(data.size(), length + 1));
    } else {
      if (data.size() < 4) return false;
      const std::uint64_t length = big_endian(data, 0, 4);
      data.remove_prefix(4);
      if (length > data.size()) return false;
      // A binary field is skipped once its length is checked; it adds no line.
      data.remove_prefix(static_cast<std::size_t>(length));
    }
  }
  return true;
}

}  // namespace

Status read_stardict(const std::string& ifo_path, const EntryFn& on_entry, DictInfo* info) {
  std::string bytes;
  if (Status status = read_file_bytes(ifo_path, bytes); !status) return status;
  Ifo ifo;
  if (Status status = parse_ifo(ifo_path, bytes, ifo); !status) return status;
  if (info != nullptr) info->items = ifo.items;

  // The other files share the .ifo's name without its ".ifo".
  const std::string base = without_suffix(ifo_path, ".ifo");
  std::string idx_path = base + ".idx";
  std::string idx;
  // A plain .idx is preferred when both forms exist.
  if (is_file(idx_path)) {
    if (Status status = read_file_bytes(idx_path, idx); !status) return status;
  } else if (is_file(base + ".idx.gz")) {
    idx_path = base + ".idx.gz";
    // The .ifo bytes are no longer needed, since ifo holds copies, so the buffer is reused for the
    // compressed index.
    if (Status status = read_file_bytes(idx_path, bytes); !status) return status;
    if (Status status = gunzip(bytes, idx_path, idx); !status) return status;
  } else {
    return Status::not_found("cannot find the word index " + base + ".idx or " + base + ".idx.gz");
  }
  // The comparison is made after decompressing, so idxfilesize counts the uncompressed index.
  if (idx.size() != ifo.idx_file_size) {
    return Status::bad_input(idx_path + ": " + std::to_string(idx.size()) + " bytes, but " +
                             ifo_path + " says idxfilesize=" + std::to_string(ifo.idx_file_size));
  }
  DictText text;
  if (Status status = text.open(base); !status) return status;

  // The index is checked whole before the first entry is delivered.
  const auto offset_bytes = static_cast<std::size_t>(ifo.offset_bits / 8);
  // walk takes the per-word callback as a generic parameter. For each record it passes the 1-based
  // word number, the word without its NUL, and the word's offset and length. A word with no NUL,
  // or with fewer than offset_bytes + 4 bytes after it, is cut short. Example with 32-bit offsets:
  // "kot\0" plus 8 bytes is one 12-byte record.
  const auto walk = [&](auto&& on_word) -> Status {
    std::size_t at = 0;
    std::uint64_t count = 0;
    while (at < idx.size()) {
      const std::size_t nul = idx.find('\0', at);
      // idx.size() - nul - 1 cannot underflow, because nul is below idx.size().
      if (nul == std::string::npos || idx.size() - nul - 1 < offset_bytes + 4) {
        return Status::bad_input(idx_path + ": word " + std::to_string(count + 1) +
                                 " is cut short");
      }
      const std::string_view word(idx.data() + at, nul - at);
      const std::uint64_t offset = big_endian(idx, nul + 1, static_cast<int>(offset_bytes));
      const std::uint64_t length = big_endian(idx, nul + 1 + offset_bytes, 4);
      at = nul + 1 + offset_bytes + 4;
      ++count;
      if (Status status = on_word(count, word, offset, length); !status) return status;
    }
    // The count is checked only after the last record, so a wrong word count fails during the
    // first walk.
    if (count != ifo.word_count) {
      return Status::bad_input(idx_path + ": " + std::to_string(count) + " words, but " + ifo_path +
                               " says wordcount=" + std::to_string(ifo.word_count));
    }
    return {};
  };
  if (Status status = walk(
          [&](std::uint64_t count, std::string_view, std::uint64_t offset, std::uint64_t length) {
            // Written as length <= size - offset so that offset + length cannot overflow.
            if (offset <= text.size() && length <= text.size() - offset) return Status();
            return Status::bad_input(text.name() + ": the data of word " + std::to_string(count) +
                                     " lies past the end (" + idx_path + ")");
          });
      !status) {
    return status;
  }
  // These buffers are reused for every word.
  std::string data, lines;
  return walk([&](std::uint64_t count, std::string_view word, std::uint64_t offset,
                  std::uint64_t length) -> Status {
    // The index file and the word number are added to text.read's message.
    if (Status status = text.read(offset, length, data); !status) {
      return Status::bad_input(status.message() + " (" + idx_path + " word " +
                               std::to_string(count) + ")");
    }
    if (!entry_text(data, ifo.same_type_sequence, lines)) {
      return Status::bad_input(text.name() + ": the data of word " + std::to_string(count) + " (" +
                               as_utf8(word) + ") is not well formed");
    }
    Entry entry;
    entry.headword = as_utf8(word);
    // flatten_definition receives the headword along with the lines.
    entry.definition = flatten_definition(lines, entry.headword);
    return on_entry(std::move(entry));
  });
}

}  // namespace xv::sources
