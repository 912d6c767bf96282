// The text of a dictd or StarDict dictionary (its .dict file): plain, or
// compressed with dictzip (.dict.dz), read by offset and length.
//
// dictzip is gzip whose header carries an extra field "RA" (random access):
// version 1, the uncompressed length of a chunk, the number of chunks and
// the compressed length of each. Every chunk was deflated with a full flush,
// so it inflates on its own (raw deflate, no history), and a range of the
// text costs only the chunks it touches. A .dict.dz without the field (a
// plain gzip file) is inflated whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace xv::sources {

class DictText {
 public:
  // Opens BASE.dict.dz, else BASE.dict; neither is an error naming both.
  Status open(const std::string& base);
  // Reads the file `path`: compressed when it ends with ".dz" or ".gz".
  Status open_file(const std::string& path);
  // Takes the bytes of a file named `name` (messages name it).
  Status open_bytes(std::string bytes, const std::string& name, bool compressed);

  // The bytes [offset, offset + length) of the text; a range past the end
  // or damaged compressed data is an error that names the file.
  Status read(std::uint64_t offset, std::uint64_t length, std::string& out);

  const std::string& name() const { return name_; }
  std::uint64_t size() const { return size_; }

 private:
  Status open_gzip();
  Status inflate_chunk(std::size_t index, std::string& out) const;
  Status damaged(std::string_view what) const;

  std::string name_;
  std::string file_;  // the file's bytes
  bool chunked_ = false;
  std::string plain_;  // the whole text, when not read by chunks
  std::uint32_t chunk_length_ = 0;
  std::vector<std::uint64_t> chunk_at_;  // where each chunk starts in file_, and the end
  std::uint64_t size_ = 0;
  // Chunks inflated so far, kept: an index in alphabetical order visits the
  // text in no particular order, and each chunk is then inflated once.
  std::vector<std::string> chunks_;
  std::vector<bool> inflated_;
};

// Inflates the gzip file `bytes` (named `name` in messages) into `out`,
// checking its CRC and length; members that follow the first are inflated
// too.
Status gunzip(std::string_view bytes, const std::string& name, std::string& out);

}  // namespace xv::sources
