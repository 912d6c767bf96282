// What a byte 0x1A in the middle of a text file leaves unread. The line
// reader stops at the mark (the text-file rule); linepack then counts the
// bytes and lines behind it, so that a stray mark does not drop the rest of
// a dictionary without a word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace xv::linepack {

// Bytes and lines of a run of text, counted piece by piece. A line is what
// an LF ends, and the bytes after the last LF if there are any.
class TextCount {
 public:
  void add(const char* bytes, std::size_t size);
  std::uint64_t bytes() const { return bytes_; }
  std::uint64_t lines() const { return line_ends_ + (open_line_ ? 1 : 0); }

 private:
  std::uint64_t bytes_ = 0;
  std::uint64_t line_ends_ = 0;
  bool open_line_ = false;  // bytes after the last LF
};

// Where a 0x1A ended the input.
struct EndMark {
  std::uint64_t line = 0;    // its 1-based line number; 0: no 0x1A ended the input
  std::uint64_t offset = 0;  // its offset in the file (for a file that can be read at an offset)
  TextCount rest_of_block;   // the bytes behind it that the reader had read with it
};

// Everything behind the mark: read again from the file at the mark's offset
// for a regular file (whatever the reader read ahead), else the rest of its
// block and what `in` still holds, read to its end.
TextCount count_after_mark(std::FILE* in, const EndMark& mark);

}  // namespace xv::linepack
