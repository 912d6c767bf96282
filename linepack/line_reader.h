// Splits a byte stream into lines by the rules of a text file:
//
//   - a line ends at LF; a CR right before that LF belongs to the line end;
//     any other CR (alone, doubled before LF, or at the end of the input) is
//     an ordinary data byte;
//   - a byte 0x1A ends the input as if the file ended there; nothing behind
//     it is read;
//   - a last line without a line end is taken whole; an LF at the very end
//     does not start another, empty line.
//
// Every other byte, NUL and 0x80-0xFF included, is data. Lines are delivered
// whole, up to a limit on their length that the caller may set (so that an
// input without line ends, such as /dev/zero, is refused rather than held in
// memory without bound).
//
// The stream is read in large blocks whose line ends are found in one pass
// (line_index.h); a regular file is read ahead on another core, which also
// finds the line ends of the blocks it is ahead with (block_reader.h).
// Lines are handed out from the block they are in, by its table of line
// ends. The bytes of a line that runs
// into the next block (and of the held line) are copied in front of that
// block's bytes, or, when longer than the room there, joined with the block
// in a buffer of their own; memory is a few blocks plus the longest such
// lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/platform/aligned_buffer.h"
#include "common/status.h"
#include "linepack/block_reader.h"
#include "linepack/end_mark.h"

namespace xv::linepack {

inline constexpr char kEndOfText = '\x1A';

// At least this many bytes behind the last byte of a line handed out are
// still inside the reader's buffer, so a copy may read a short line in
// whole pieces of up to this size (what it reads past the line's end is of
// no use).
inline constexpr std::size_t kLinePadding = 256;

struct Line {
  std::string_view bytes;     // without the line end; valid until the next call
  std::uint64_t number = 0;   // 1-based
  bool has_line_end = false;  // false only for a last line cut by the end of the input
  bool has_nul = false;       // a NUL byte is among `bytes`
};

class LineReader {
 public:
  static constexpr std::size_t kDefaultBlockSize = std::size_t{1} << 20;

  // `name`: the stream's name, for the messages of status(). A line
  // longer than `line_limit` bytes before its LF (a CR before the LF
  // counted) stops the reading, found as soon as it runs on past the limit,
  // before the rest of it is read; a line of `line_limit` bytes is handed
  // out.
  LineReader(std::FILE* in, std::string name, std::size_t block_size = kDefaultBlockSize,
             std::size_t line_limit = SIZE_MAX);

  // The next line: from the block's table of line ends when it has one
  // more (the usual case, inline), else from the next block. false when
  // there is none: at the end of the input, or when the reading stopped
  // (status() says why).
  bool next(Line& line) {
    hold_previous_ = false;
    if (next_end_ == end_count_) return read(line);
    take_indexed(line);
    return true;
  }

  // As next(line), while `held`, the line the previous call returned, stays
  // valid until the call after this one: when the reader has to move its
  // bytes to make room, held.bytes is pointed at their new place.
  bool next(Line& line, Line& held) {
    if (next_end_ == end_count_) return read_holding(line, held);
    take_indexed(line);  // nothing moves
    return true;
  }

  // Hands out pairs of lines (a first line and the one after it) from the
  // current block's table for as long as it holds both lines of a pair,
  // neither holds a NUL, and `take(first, second)` takes them: it returns
  // false for a pair it leaves to next(), which hands that pair out again.
  // The bytes stay valid until the next call of next() or take_pairs().
  // Returns the pairs taken. For a caller that goes through the common
  // lines without a Line each (inline, with the loop's state in registers).
  template <typename Take>
  std::size_t take_pairs(Take&& take) {
    hold_previous_ = false;
    if (nul_carried_) return 0;  // the first line of the table, left to next()
    const char* const data = data_;
    const std::uint32_t* const ends = ends_;
    const std::size_t base = base_;
    const std::size_t last = end_count_;
    std::size_t entry = next_end_;
    std::size_t begin = begin_;
    std::size_t second = previous_;
    std::size_t pairs = 0;
    while (entry + 2 <= last) {
      const std::uint32_t first_end = ends[entry];
      const std::uint32_t second_end = ends[entry + 1];
      if (((first_end | second_end) & BlockIndex::kNulMark) != 0) break;
      const std::size_t first_stop = base + first_end;
      const std::size_t second_start = first_stop + 1;
      const std::size_t second_stop = base + second_end;
      // The bytes a few lines on, which the other core read (measured: the
      // loop takes a tenth less; a prefetch past the buffer does no harm).
      __builtin_prefetch(data + second_stop + 1024);
      // Without a CR right before the LF (a line of one CR keeps nothing).
      const std::size_t first_length =
          first_stop - begin - (first_stop > begin && data[first_stop - 1] == '\r' ? 1 : 0);
      const std::size_t second_length =
          second_stop - second_start -
          (second_stop > second_start && data[second_stop - 1] == '\r' ? 1 : 0);
      if (!take(std::string_view(data + begin, first_length),
                std::string_view(data + second_start, second_length))) {
        break;
      }
      second = second_start;
      begin = second_stop + 1;
      entry += 2;
      ++pairs;
    }
    next_end_ = entry;
    begin_ = begin;
    previous_ = second;
    number_ += 2 * pairs;
    return pairs;
  }

  // Why next() returned false: ok at the end of the input; a failed read
  // (kind io, "cannot read <name>: ..."); a line over the limit (kind
  // bad_input, "<name>:<line>: error: line longer than ...", the line being
  // next_line_number()).
  const Status& status() const { return status_; }

  // The number of the line the next call returns.
  std::uint64_t next_line_number() const { return number_ + 1; }

  // Whether the input is UTF-8 with characters beyond ASCII: once asked
  // to, the reader looks at each block's lines before it hands them out,
  // in bulk, until the answer is no (a line that is not well-formed UTF-8).
  // `shown`: how many bytes of the first line beyond ASCII to keep.
  void watch_utf8(std::size_t shown) {
    utf8_ = Utf8Watch::ascii;
    utf8_shown_ = shown;
  }
  void stop_utf8_watch() { utf8_ = Utf8Watch::off; }
  // Once next() has returned false with status() ok, and while watched:
  // whether every line handed out is well-formed UTF-8 and one at least has
  // a character beyond ASCII.
  bool utf8_beyond_ascii() const { return utf8_ == Utf8Watch::utf8; }
  // The first line beyond ASCII, and its first `shown` bytes (or all of it).
  std::uint64_t utf8_first_line() const { return utf8_first_line_; }
  const std::string& utf8_first_bytes() const { return utf8_first_bytes_; }

  // Whether a thread reads the stream ahead (block_reader.h).
  bool reads_ahead() const { return blocks_.reads_ahead(); }

  // Where a 0x1A ended the input, once next() has returned false with status() ok
  // (line 0 when the input simply ended).
  const EndMark& end_mark() const { return end_mark_; }

 private:
  bool read(Line& line);
  bool read_holding(Line& line, Line& held);
  bool stop_at_line_over_limit();

  // Hands out [begin_, stop) as the next line.
  void take(Line& line, std::size_t stop, bool has_line_end, bool has_nul) {
    const std::size_t start = begin_;
    std::size_t length = stop - start;
    if (has_line_end && length > 0 && data_[stop - 1] == '\r') --length;
    line = Line{std::string_view(data_ + start, length), ++number_, has_line_end, has_nul};
    previous_ = start;
    begin_ = has_line_end ? stop + 1 : stop;
  }
  // Hands out the line that ends at the next entry of the block's table.
  void take_indexed(Line& line) {
    const std::uint32_t end = ends_[next_end_++];
    const bool has_nul = (end & BlockIndex::kNulMark) != 0 || nul_carried_;
    nul_carried_ = false;
    take(line, base_ + (end & ~BlockIndex::kNulMark), true, has_nul);
  }
  // Cuts the block's table before its first line over the limit, if any.
  void stop_at_long_line();
  // Looks at the lines from begin_ to `stop` for UTF-8 (watch_utf8()):
  // those that the table's entries from next_end_ on end, and the one
  // `stop` ends.
  void watch_lines(std::size_t stop) {
    if (utf8_ == Utf8Watch::ascii || utf8_ == Utf8Watch::utf8) [[unlikely]] {
      watch_lines_slowly(stop);
    }
  }
  void watch_lines_slowly(std::size_t stop);
  void found_beyond_ascii(std::size_t at, std::size_t stop);
  // Moves on to the next block, with the bytes still needed put in front of
  // it; false at the end of the input or on an error.
  bool fill();

  std::uint64_t read_;  // the stream's offset where the next block starts
  BlockReader blocks_;
  bool holding_block_ = false;  // a block of blocks_ is the current one
  // The bytes lines are handed out from: the current block's buffer, or
  // spill_, which joins a long line with the block it runs into. Behind
  // end_ there are kLinePadding more bytes, for the lines' padding.
  char* data_ = nullptr;
  platform::AlignedBuffer spill_;
  std::size_t base_ = 0;      // where the current block's bytes start in data_
  std::size_t previous_ = 0;  // where the line last handed out starts in data_
  std::size_t held_ = 0;      // where the held line starts, during next(line, held)
  std::size_t begin_ = 0;     // first byte of data_ not yet handed out
  std::size_t end_ = 0;       // one past the last valid byte in data_

  // The current block's line ends (offsets from base_).
  const std::uint32_t* ends_ = nullptr;
  std::size_t next_end_ = 0;   // the next entry of ends_ to hand out
  std::size_t end_count_ = 0;  // entries in ends_
  bool nul_carried_ = false;   // the line that the block's first line end closes began with a NUL
  bool nul_in_line_ = false;   // a NUL behind the block's last line end (in the unfinished line)

  bool hold_previous_ = false;
  bool at_end_ = false;  // no block follows
  std::size_t line_limit_;
  bool measure_every_line_;  // a line inside one block may be over line_limit_
  bool too_long_ = false;    // the unfinished line is over line_limit_ bytes
  // The line after the last entry of the table is over line_limit_ bytes.
  bool long_line_next_ = false;
  // What the lines handed out are, as far as watch_utf8() has looked.
  enum class Utf8Watch { off, ascii, utf8, not_utf8 };
  Utf8Watch utf8_ = Utf8Watch::off;
  std::size_t utf8_shown_ = 0;
  std::uint64_t utf8_first_line_ = 0;
  std::string utf8_first_bytes_;
  Status status_;
  std::uint64_t number_ = 0;
  EndMark end_mark_;
};

}  // namespace xv::linepack
