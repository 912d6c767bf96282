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
// are delivered whole. The stream is read in large blocks; memory is the
// block plus the longest line that crosses a block boundary.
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
};

class LineReader {
 public:
  enum class Status { line, end, error };

  static constexpr std::size_t kDefaultBlockSize = std::size_t{1} << 20;

  explicit LineReader(std::FILE* in, std::size_t block_size = kDefaultBlockSize);

  Status next(Line& line);

  // The errno of the failed read, once next() has returned Status::error.
  int error_number() const { return error_number_; }

 private:
  // Reads the next block; false at the end of the input or on an error.
  bool fill();

  std::FILE* in_;
  std::vector<char> block_;
  std::size_t begin_ = 0;  // first unread byte in block_
  std::size_t end_ = 0;    // one past the last valid byte in block_
  bool at_end_ = false;    // nothing more to read from the stream
  bool failed_ = false;
  int error_number_ = 0;
  std::uint64_t number_ = 0;
  std::string spanning_;   // a line that crosses a block boundary
};

}  // namespace xv::linepack
