// Packs a two-lines-per-entry text file into a packed dictionary: line 1 is
// the title of the first entry, line 2 its text, line 3 the next title, and
// so on (line rules: line_reader.h). Each pair becomes one packed record,
// written byte for byte, or converted from UTF-8 to Windows-1250 on request.
//
// Input that a key index cannot hold is still packed whole, and reported as
// a warning: a title over 255 bytes, a text over 65,535 bytes, a NUL byte in
// a line. A last title without a text line gets an empty text, with a
// warning. Without the conversion, an input that is valid UTF-8 with
// characters beyond ASCII is packed byte for byte all the same, with a
// warning at the end naming its first such line. Errors stop the packing: a
// read or write error, malformed UTF-8, a line too long for a 32-bit
// length, a line over the line limit, a UTF-16 input (a UTF-16 byte order
// mark first).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "common/platform/writable_file.h"
#include "common/status.h"

namespace xv::linepack {

// The longest line packed (64 MiB, far beyond what a key index takes): a
// line is held whole in memory, so an input that never ends a line, such as
// /dev/zero, must be refused before it takes all of it.
inline constexpr std::size_t kLineLimit = std::size_t{64} << 20;

struct PackOptions {
  bool from_utf8 = false;                  // convert UTF-8 input to Windows-1250
  std::uint64_t field_limit = 0xFFFFFFFF;  // longest field a record can state
  std::size_t line_limit = kLineLimit;     // longest line, in bytes before its LF (a CR counts)
  // Read and write block size: a block read, its table of line ends and the
  // block written stay in the cores' caches (measured: 256 KiB gave the
  // shortest runs, 1 MiB took 10-15% longer).
  std::size_t block_size = std::size_t{256} << 10;
  // When nonzero and the output is a regular file: sync it in the background
  // each time this many more bytes are written (the caller's fsync then
  // finds little left), and start the disk write of what is written.
  std::uint64_t sync_every = 0;
};

struct PackWarning {
  enum class Kind {
    long_title,    // a title over what a key index record holds (255 bytes)
    long_text,     // a text over what a key index record holds (65,535 bytes)
    nul_byte,      // a NUL byte inside the line
    missing_text,  // the last title has no text line; its text is empty
    utf8_bom,      // the input starts with a UTF-8 byte order mark (not skipped)
    end_mark,      // a 0x1A ended the input with bytes behind it, which were not read
    // The input is valid UTF-8 to its end, with characters beyond ASCII,
    // and was packed byte for byte (without from_utf8): line and text name
    // the first line with such characters.
    utf8_text,
  };
  Kind kind;
  std::uint64_t line;       // 1-based line number (of the 0x1A, for end_mark)
  std::uint64_t size = 0;   // the field's length in bytes, for long_title and long_text;
                            // the bytes behind the 0x1A, for end_mark
  std::uint64_t lines = 0;  // the lines behind the 0x1A, for end_mark
  std::string text = {};    // for utf8_text: the start of the line, whole characters

  bool operator==(const PackWarning&) const = default;
};

struct PackResult {
  // ok, or why the packing stopped, in words for the user: a read or write
  // error (kind io, "cannot read <input>: ..." or "cannot write <output>:
  // ...", with the errno of the failed call), or a line it cannot pack (kind
  // bad_input, "<input>:<line>[:<column>]: error: ..."): malformed UTF-8, a
  // line too long for a 32-bit length, a line over the line limit.
  Status status;
  std::uint64_t line = 0;    // the line of a bad_input failure
  std::uint64_t column = 0;  // for malformed UTF-8: the 1-based byte position of the first bad byte
  std::uint64_t entries = 0;        // records written
  std::uint64_t lines = 0;          // lines read
  std::uint64_t substitutions = 0;  // characters outside Windows-1250, written as '?'
  std::uint64_t first_substitution_line = 0;

  // The packing stopped at malformed UTF-8 (at line:column); a caller that
  // guessed the input was UTF-8 may try it as Windows-1250 instead.
  bool malformed_utf8() const { return status.is(StatusKind::bad_input) && column != 0; }
};

using WarningSink = std::function<void(const PackWarning&)>;

// Reads `in` (named `in_name` in messages) to its end (or its 0x1A) and
// appends the records to `out` at its position. When a 0x1A ends the input
// with bytes behind it, those are counted (read to the end) and reported as
// an end_mark warning. The records are flushed to `out` before it returns;
// `out` may hold a partial result when the status is not ok.
PackResult pack_lines(std::FILE* in, const std::string& in_name, platform::WritableFile& out,
                      const PackOptions& options, const WarningSink& warn);

}  // namespace xv::linepack
