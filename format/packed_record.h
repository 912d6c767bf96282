// The packed dictionary (.xv1): a sequence of packed records from offset 0 to
// the end of the file, with no header, separator or end mark.
//
//   offset  width  field
//   0       4      title length T, u32 little-endian
//   4       T      title bytes (Windows-1250, no terminator)
//   4+T     4      text length X, u32 little-endian
//   8+T     X      text bytes
//
// Records are numbered from 0 in file order. A 0-byte file holds no entries.
// See docs/xv1-format.md.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/status.h"

namespace xv {

// Appends one packed record to `out`.
void encode_packed_record(std::string& out, std::string_view title, std::string_view text);

// Writes one packed record to `out`; false when the stream reports an error.
bool write_packed_record(std::FILE* out, std::string_view title, std::string_view text);

// One record as delivered by PackedReader. The views point into the reader's
// buffers and stay valid until the next call of next().
struct PackedRecord {
  std::string_view title;      // at most the reader's title limit
  std::string_view text;       // at most the reader's text limit
  std::uint32_t title_length;  // the length the file declares
  std::uint32_t text_length;
};

// Reads packed records from a stream, keeping at most `title_limit` title
// bytes and `text_limit` text bytes of each record; the bytes beyond a limit
// are read and dropped. Memory is bounded by the limits, never by a length
// read from the file.
class PackedReader {
 public:
  // `name`: the stream's name, for the message of a failed read.
  PackedReader(std::FILE* in, std::size_t title_limit, std::size_t text_limit,
               std::string name = "the packed dictionary");

  // The next whole record; false when there is none: at the end of the
  // file (a record the end cuts short included), or when the stream
  // reported a read error (status() says which).
  bool next(PackedRecord& record);

  // Why next() returned false: ok at the end of the file; a failed read
  // (kind io, "cannot read <name>: ...").
  const Status& status() const { return status_; }

  // Bytes after the last whole record (a record cut short by the end of the
  // file); meaningful once next() has returned false.
  std::uint64_t trailing_bytes() const { return trailing_; }

 private:
  // Reads exactly `n` bytes, keeping the first `keep` of them in `dest`.
  bool read_field(std::string& dest, std::uint32_t n, std::size_t keep);
  bool read_exact(void* dest, std::size_t n);

  std::FILE* in_;
  std::string name_;
  Status status_;
  std::size_t title_limit_;
  std::size_t text_limit_;
  std::string title_;
  std::string text_;
  std::uint64_t trailing_ = 0;
};

}  // namespace xv
