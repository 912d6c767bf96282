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
// Every other byte, NUL and 0x80-0xFF included, is data. Lines of any length
// are delivered whole. The stream is read in large blocks into one buffer
// that every line is handed out from; memory is the block plus the longest
// line (two lines, when the previous one is held) that crosses a block
// boundary. Each block is searched once for 0x1A and for NUL, so a line
// states whether it holds a NUL without another pass over its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace xv::linepack {

inline constexpr char kEndOfText = '\x1A';

struct Line {
  std::string_view bytes;      // without the line end; valid until the next call
  std::uint64_t number = 0;    // 1-based
  bool has_line_end = false;   // false only for a last line cut by the end of the input
  bool has_nul = false;        // a NUL byte is among `bytes`
};

class LineReader {
 public:
  enum class Status { line, end, error };

  static constexpr std::size_t kDefaultBlockSize = std::size_t{1} << 20;

  explicit LineReader(std::FILE* in, std::size_t block_size = kDefaultBlockSize);

  Status next(Line& line);

  // As next(line), while `held`, the line the previous call returned, stays
  // valid until the call after this one: when the reader has to move its
  // bytes to make room, held.bytes is pointed at their new place.
  Status next(Line& line, Line& held);

  // The errno of the failed read, once next() has returned Status::error.
  int error_number() const { return error_number_; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  Status read(Line& line);
  // Moves the bytes still needed to the front of the buffer and reads the
  // next block behind them; false at the end of the input or on an error.
  bool fill();

  std::FILE* in_;
  std::size_t block_size_;
  std::vector<char> buffer_;
  std::size_t previous_ = 0;  // where the line last handed out starts in buffer_
  std::size_t held_ = 0;      // where the held line starts, during next(line, held)
  std::size_t begin_ = 0;     // first byte of buffer_ not yet handed out
  std::size_t scanned_ = 0;   // [begin_, scanned_) holds no LF
  std::size_t end_ = 0;       // one past the last valid byte in buffer_
  std::size_t nul_ = kNone;   // the first NUL in [begin_, end_), if any
  bool hold_previous_ = false;
  bool at_end_ = false;       // nothing more to read from the stream
  bool failed_ = false;
  int error_number_ = 0;
  std::uint64_t number_ = 0;
};

}  // namespace xv::linepack
