/*
 * Reads a CSV or TSV file and hands each row, header included, to a callback as cells. A byte
 * order mark fixes the encoding; without one, a first pass (scan) checks whether the file is valid
 * UTF-8, else Windows-1250, and counts its lines, so such a file is read twice and only it gets a
 * line count. The main pass reads 1 MiB blocks, Decoder turns each into UTF-8, and Parser splits
 * them into fields and rows, keeping its state across blocks. The first row fixes the field count;
 * a row with another count, or the callback returning false, ends the read.
 */
#include "sources/delimited_text.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "common/cp1250.h"
#include "common/platform/read_only_file.h"

namespace xv::sources {

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

// Reads the whole file block by block, from its start.
class BlockReader {
 public:
  // Every next reuses buffer_, so a returned view is valid only until the following call.
  BlockReader(int fd, const std::string& name) : file_(fd, name), buffer_(kBlock, '\0') {}
  // The next block; empty at the end. `status` set on a failed read.
  std::string_view next(Status& status) {
    std::size_t n = 0;
    if (Status read = file_.read_at(offset_, buffer_.data(), buffer_.size(), n); !read) {
      status = std::move(read);
      return {};
    }
    offset_ += n;
    return {buffer_.data(), n};
  }

 private:
  platform::ReadOnlyFile file_;
  std::string buffer_;
  std::uint64_t offset_ = 0;
};

// The first pass over a file without a byte order mark: is it UTF-8, and
// how many lines has it.
Status scan(int fd, const std::string& name, DelimitedRead& read) {
  BlockReader reader(fd, name);
  Status status;
  // Only the incomplete tail of a block is carried, never a whole block.
  std::string carry;  // a sequence cut by the end of the block before
  std::string joined;
  std::size_t offset = 0;  // of the block in the file
  bool utf8 = true;
  for (;;) {
    const std::string_view block = reader.next(status);
    if (!status) return status;
    if (block.empty()) break;
    for (const char c : block) read.lines += c == '\n';
    // After the first malformed sequence is found, later blocks are only counted for lines.
    if (utf8) {
      std::string_view data = block;
      // The file offset of data[0]: with a carry prepended, data starts carry.size() bytes before
      // the block, e.g. a 2-byte carry before the block at 1048576 gives 1048574.
      const std::size_t data_offset = offset - carry.size();
      if (!carry.empty()) {
        joined = carry;
        joined.append(block);
        data = joined;
        carry.clear();
      }
      for (std::size_t j = 0; j < data.size();) {
        if (static_cast<unsigned char>(data[j]) < 0x80) {
          ++j;
          continue;
        }
        char32_t cp;
        const std::size_t n = decode_utf8(data, j, cp);
        if (n != 0) {
          j += n;
          continue;
        }
        const auto lead = static_cast<unsigned char>(data[j]);
        // The length the lead byte announces; if fewer bytes remain, the sequence may be cut by
        // the block's end and is carried. A lead below 0xC0 gives 0, so it is always malformed
        // here.
        const std::size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (want > data.size() - j) {
          carry.assign(data.substr(j));  // completed (or not) by the next block
        } else {
          utf8 = false;
          read.first_malformed = data_offset + j;
        }
        break;
      }
    }
    offset += block.size();
  }
  // A sequence still open at the end of the file is cut short, so the file is not UTF-8; it began
  // where the carry did.
  if (utf8 && !carry.empty()) {
    utf8 = false;
    read.first_malformed = offset - carry.size();
  }
  read.encoding = utf8 ? TextEncoding::utf8 : TextEncoding::cp1250;
  return {};
}

// Turns the file's blocks into UTF-8.
class Decoder {
 public:
  // The UTF-8 forms pass blocks through as they are; UTF-16 keeps a lone byte (byte_) and an
  // unpaired high surrogate (high_) across blocks.
  explicit Decoder(TextEncoding encoding) : encoding_(encoding) {}
  // The UTF-8 form of `block` (which may end inside a character).
  std::string_view decode(std::string_view block) {
    switch (encoding_) {
      case TextEncoding::utf8:
      case TextEncoding::utf8_bom:
        return block;
      case TextEncoding::cp1250:
        out_.clear();
        cp1250_to_utf8(block, out_);
        return out_;
      case TextEncoding::utf16le:
      case TextEncoding::utf16be:
        out_.clear();
        for (const char c : block) {
          if (!have_byte_) {
            byte_ = static_cast<unsigned char>(c);
            have_byte_ = true;
            continue;
          }
          have_byte_ = false;
          const auto b = static_cast<unsigned char>(c);
          // Little-endian takes the first byte as the low one, big-endian as the high one.
          const char32_t unit =
              encoding_ == TextEncoding::utf16le ? (byte_ | b << 8) : (byte_ << 8 | b);
          unit_(unit);
        }
        return out_;
    }
    return block;
  }
  // What is left at the end of the file.
  std::string_view finish() {
    out_.clear();
    // A dangling byte or high surrogate at the end of the file becomes one U+FFFD.
    if (high_ != 0 || have_byte_) append_utf8(out_, 0xFFFD);
    high_ = 0;
    have_byte_ = false;
    return out_;
  }

 private:
  // A high surrogate waits for its low half, e.g. D83D then DE00 give 0x10000 + (0x3D << 10) +
  // 0x200 = 0x1F600. A high one followed by anything else yields U+FFFD and that unit is then read
  // afresh; a lone low one yields U+FFFD.
  void unit_(char32_t unit) {
    if (high_ != 0) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        append_utf8(out_, 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00));
        high_ = 0;
        return;
      }
      append_utf8(out_, 0xFFFD);
      high_ = 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      append_utf8(out_, 0xFFFD);
    } else {
      append_utf8(out_, unit);
    }
  }

  TextEncoding encoding_;
  std::string out_;
  unsigned char byte_ = 0;
  bool have_byte_ = false;
  char32_t high_ = 0;
};

// Splits UTF-8 text into rows of fields.
class Parser {
 public:
  // name_ and on_row_ are references, so the name and callback must outlive the parser, as they do
  // in read_delimited.
  Parser(Delimiter delimiter, const std::string& name, const DelimitedRowFn& on_row)
      : delimiter_(delimiter), name_(name), on_row_(on_row) {}

  // False when the text is malformed (status_) or the callback stopped.
  bool feed(std::string_view text) {
    return delimiter_ == Delimiter::csv ? feed_csv(text) : feed_tsv(text);
  }
  bool finish() {
    // A row without a final line end is still given; after_quote also covers a last row ending in
    // an empty quoted field. A TSV backslash at the very end stays literal.
    if (delimiter_ == Delimiter::csv && state_ == State::quoted) {
      return fail("a quoted field that starts on line " + std::to_string(quote_line_) +
                  " is not closed at the end of the file");
    }
    if (delimiter_ == Delimiter::tsv && escape_) field_ += '\\';
    escape_ = false;
    if (!field_.empty() || !fields_.empty() || state_ == State::after_quote) return end_row();
    return true;
  }
  const Status& status() const { return status_; }

 private:
  enum class State { field_start, unquoted, quoted, after_quote };

  bool fail(const std::string& what) {
    status_ = Status::bad_input("'" + name_ + "' line " + std::to_string(line_) + ": " + what);
    return false;
  }

  void end_field() {
    fields_.push_back(std::move(field_));
    nulls_.push_back(null_);
    field_.clear();
    null_ = false;
    state_ = State::field_start;
  }

  // row_line_ is the line the row started on, which differs from line_ once a quoted CSV field
  // spans lines.
  bool end_row() {
    end_field();
    const std::size_t row_line = row_line_;
    row_line_ = line_ + 1;  // the line this one ends on is still line_
    // An empty line is no row.
    if (fields_.size() == 1 && fields_[0].empty() && !nulls_[0] && !quoted_any_) {
      fields_.clear();
      nulls_.clear();
      return true;
    }
    quoted_any_ = false;
    if (header_fields_ == 0) {
      header_fields_ = fields_.size();
    } else if (fields_.size() != header_fields_) {
      const std::size_t line = line_;
      // line_ is swapped for the row's starting line only so the message names it, then restored.
      line_ = row_line;
      const bool ok = fail(std::to_string(fields_.size()) + " fields, the header has " +
                           std::to_string(header_fields_) +
                           (delimiter_ == Delimiter::csv ? " (a comma or quote out of place?)"
                                                         : " (a tab out of place?)"));
      line_ = line;
      return ok;
    }
    cells_.clear();
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      // The cells view into fields_, which is cleared after the callback returns, so they are
      // valid only during it.
      cells_.push_back(nulls_[i] ? Cell() : Cell(std::string_view(fields_[i])));
    }
    const bool go_on = on_row_(cells_, row_line);
    fields_.clear();
    nulls_.clear();
    return go_on;
  }

  bool feed_csv(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      // CR, LF and CR LF each end a row; a CR defers its line count so that an LF right after it,
      // even at the start of the next block, is swallowed rather than ending an empty row.
      if (pending_cr_) {
        pending_cr_ = false;
        ++line_;  // a CR alone ends a line too
        if (c == '\n') continue;
      }
      switch (state_) {
        case State::quoted:
          if (c == '"') {
            state_ = State::after_quote;
          } else {
            if (c == '\n') ++line_;
            field_ += c;
          }
          break;
        case State::after_quote:
          // Two quotes inside a quoted field make one literal quote.
          if (c == '"') {
            field_ += '"';
            state_ = State::quoted;
            break;
          }
          if (c != ',' && c != '\n' && c != '\r') {
            return fail("a quoted field is followed by '" + std::string(1, c) +
                        "' instead of a comma or the line's end");
          }
          [[fallthrough]];
        case State::field_start:
        case State::unquoted:
          if (c == ',') {
            end_field();
          } else if (c == '\n' || c == '\r') {
            if (!end_row()) return false;
            if (c == '\n') {
              ++line_;
            } else {
              pending_cr_ = true;
            }
          } else if (c == '"' && state_ == State::field_start) {
            state_ = State::quoted;
            quoted_any_ = true;
            quote_line_ = line_;
          } else {
            // Fast path: the rest of an unquoted field.
            std::size_t end = i;
            while (end < text.size() && text[end] != ',' && text[end] != '\n' &&
                   text[end] != '\r') {
              ++end;
            }
            field_.append(text.data() + i, end - i);
            state_ = State::unquoted;
            // end - 1 because the loop's increment moves i to the delimiter.
            i = end - 1;
          }
          break;
      }
    }
    return true;
  }

  bool feed_tsv(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (escape_) {
        escape_ = false;
        switch (c) {
          case 't':
            field_ += '\t';
            break;
          case 'n':
            field_ += '\n';
            break;
          case 'r':
            field_ += '\r';
            break;
          case '\\':
            field_ += '\\';
            break;
          case 'N':
            if (field_.empty()) {
              null_ = true;
              break;
            }
            [[fallthrough]];
          default:
            // An unknown escape is the backslash itself; the character
            // after it is read again as it is.
            field_ += '\\';
            // If the escaped character was the first of a block, i wraps around and the loop's
            // increment brings it back to 0.
            --i;
            break;
        }
        raw_cr_ = false;
        continue;
      }
      if (c == '\\') {
        escape_ = true;
      } else if (c == '\t') {
        end_field();
      } else if (c == '\n') {
        // A CR LF line end; an escaped \r stays.
        if (raw_cr_) field_.pop_back();
        raw_cr_ = false;
        if (!end_row()) return false;
        ++line_;
      } else {
        std::size_t end = i;
        while (end < text.size() && text[end] != '\\' && text[end] != '\t' && text[end] != '\n') {
          ++end;
        }
        field_.append(text.data() + i, end - i);
        raw_cr_ = text[end - 1] == '\r';
        i = end - 1;
        continue;
      }
      raw_cr_ = false;
    }
    return true;
  }

  Delimiter delimiter_;
  const std::string& name_;
  const DelimitedRowFn& on_row_;
  State state_ = State::field_start;
  bool pending_cr_ = false;
  bool escape_ = false;
  bool raw_cr_ = false;  // the field's last character is a CR of the file
  bool null_ = false;
  bool quoted_any_ = false;
  std::size_t line_ = 1;
  std::size_t row_line_ = 1;
  std::size_t quote_line_ = 1;
  std::size_t header_fields_ = 0;
  std::string field_;
  std::vector<std::string> fields_;
  std::vector<bool> nulls_;
  std::vector<Cell> cells_;
  Status status_;
};

}  // namespace

Status read_delimited(int fd, const std::string& name, Delimiter delimiter,
                      const DelimitedRowFn& on_row, DelimitedRead& read) {
  char mark[3] = {};
  std::size_t got = 0;
  if (Status s = platform::ReadOnlyFile(fd, name).read_at(0, mark, sizeof mark, got); !s) return s;
  const std::string_view head(mark, got);
  std::size_t skip = 0;
  // Only the first block has the mark removed; min covers a file holding nothing but a partial or
  // whole mark.
  if (head.substr(0, 3) == "\xEF\xBB\xBF") {
    read.encoding = TextEncoding::utf8_bom;
    skip = 3;
  } else if (head.substr(0, 2) == "\xFF\xFE") {
    read.encoding = TextEncoding::utf16le;
    skip = 2;
  } else if (head.substr(0, 2) == "\xFE\xFF") {
    read.encoding = TextEncoding::utf16be;
    skip = 2;
  } else if (Status scanned = scan(fd, name, read); !scanned) {
    return scanned;
  }

  BlockReader reader(fd, name);
  Decoder decoder(read.encoding);
  Parser parser(delimiter, name, on_row);
  Status status;
  for (bool first = true;; first = false) {
    std::string_view block = reader.next(status);
    if (!status) return status;
    if (block.empty()) break;
    if (first) block.remove_prefix(std::min(skip, block.size()));
    if (!parser.feed(decoder.decode(block))) return parser.status();
  }
  // The decoder's leftover U+FFFD is fed before finish so it lands in the last field.
  if (!parser.feed(decoder.finish()) || !parser.finish()) return parser.status();
  return {};
}

std::string describe_encoding(const DelimitedRead& read) {
  switch (read.encoding) {
    case TextEncoding::utf8:
      return "read as UTF-8";
    case TextEncoding::utf8_bom:
      return "read as UTF-8 (byte order mark)";
    case TextEncoding::utf16le:
      return "read as UTF-16LE (byte order mark)";
    case TextEncoding::utf16be:
      return "read as UTF-16BE (byte order mark)";
    case TextEncoding::cp1250:
      // first_malformed is a byte offset in the file, counted from its start.
      return "not UTF-8 (byte " + std::to_string(read.first_malformed) +
             " is not): read as Windows-1250";
  }
  return "";
}

}  // namespace xv::sources
