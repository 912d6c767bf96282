// Reads the packed records of the input in large blocks and hands out views
// into its block, instead of one stream read per field.
//
// Behaves exactly like xv::PackedReader (format/packed_record.h): the same
// records, the same cut at the title and text limits (the bytes beyond a limit
// are read and dropped), the same end and error statuses, the same count of
// trailing bytes. Memory is bounded by the block, never by a length read from
// the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "common/status.h"
#include "format/packed_record.h"

namespace xv::keyindex {

class RecordReader {
 public:
  static constexpr std::size_t kDefaultBlockSize = std::size_t{1} << 20;

  // The block must hold the longest kept fields: at least
  // title_limit + text_limit + 8 bytes. `name` is the input's name in the
  // message of a failed read.
  RecordReader(std::FILE* in, std::string name, std::size_t title_limit, std::size_t text_limit,
               std::size_t block_size = kDefaultBlockSize);

  // The next whole record; false at the end of the input (a record cut
  // short included) or on a failed read (status() says which).
  bool next(PackedRecord& record);

  // Bytes of the input consumed so far (the records handed out).
  std::uint64_t position() const { return consumed_ + pos_; }

  // Bytes after the last whole record; meaningful once next() returned false.
  std::uint64_t trailing_bytes() const { return trailing_; }

  // Why next() returned false: ok at the end of the input; the read that
  // failed (kind io, "cannot read <name>: ..."), with the errno taken at that
  // read (EIO when the stream gave none).
  const Status& status() const { return error_; }

 private:
  // Makes at least `n` bytes (n <= block size) available at pos_; false when
  // the input ends (or fails) first.
  bool ensure(std::size_t n);
  // Consumes `n` bytes, reading further blocks as needed.
  bool skip(std::uint64_t n);

  std::FILE* in_;
  std::string name_;
  std::size_t title_limit_;
  std::size_t text_limit_;
  std::size_t capacity_;
  std::unique_ptr<char[]> block_;
  std::size_t pos_ = 0;             // first unconsumed byte
  std::size_t end_ = 0;             // end of the bytes read
  std::uint64_t consumed_ = 0;      // bytes of the input consumed before block_[pos_]
  std::uint64_t record_start_ = 0;  // input offset of the record being read
  std::uint64_t trailing_ = 0;
  bool eof_ = false;
  Status error_;
  std::string title_;  // the kept front of a title over its limit
  std::string text_;   // the kept front of a text over its limit
};

}  // namespace xv::keyindex
