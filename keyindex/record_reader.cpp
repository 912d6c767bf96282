#include "keyindex/record_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/byte_order.h"

namespace xv::keyindex {

RecordReader::RecordReader(std::FILE* in, std::string name, std::size_t title_limit,
                           std::size_t text_limit, std::size_t block_size)
    : in_(in),
      name_(std::move(name)),
      title_limit_(title_limit),
      text_limit_(text_limit),
      capacity_(std::max(block_size, title_limit + text_limit + 8)),
      // 16 bytes beyond the block: a field is copied 16 bytes at a time
      // (IndexWriter::stage_whole_record).
      block_(std::make_unique_for_overwrite<char[]>(capacity_ + 16)) {}

bool RecordReader::ensure(std::size_t n) {
  if (end_ - pos_ >= n) return true;
  if (eof_) return false;
  // Move the unconsumed bytes to the front and fill the rest of the block.
  if (pos_ > 0) {
    std::memmove(block_.get(), block_.get() + pos_, end_ - pos_);
    consumed_ += pos_;
    end_ -= pos_;
    pos_ = 0;
  }
  while (end_ < n) {
    errno = 0;
    const std::size_t got = std::fread(block_.get() + end_, 1, capacity_ - end_, in_);
    end_ += got;
    if (got == 0) {
      if (std::ferror(in_)) error_ = Status::from_errno("cannot read", name_);
      eof_ = true;
      return false;
    }
  }
  return true;
}

bool RecordReader::skip(std::uint64_t n) {
  for (;;) {
    const std::size_t here = static_cast<std::size_t>(std::min<std::uint64_t>(n, end_ - pos_));
    pos_ += here;
    n -= here;
    if (n == 0) return true;
    if (!ensure(1)) return false;
  }
}

bool RecordReader::next(PackedRecord& record) {
  record_start_ = consumed_ + pos_;
  const auto cut_short = [&] {
    trailing_ = consumed_ + end_ - record_start_;
    return false;
  };
  const auto le32_at = [&](std::size_t at) {
    return get_le32(reinterpret_cast<const unsigned char*>(block_.get() + at));
  };

  if (!ensure(4)) return cut_short();
  const std::uint32_t title_length = le32_at(pos_);
  record.title_length = title_length;

  // Fast path: both fields within their limits; the whole record is made
  // available in the block (ensure() keeps everything from pos_ on) and the
  // views point into it.
  if (title_length <= title_limit_) {
    if (!ensure(std::size_t{8} + title_length)) return cut_short();
    const std::uint32_t text_length = le32_at(pos_ + 4 + title_length);
    if (text_length <= text_limit_) {
      const std::size_t size = std::size_t{8} + title_length + text_length;
      if (!ensure(size)) return cut_short();
      record.text_length = text_length;
      record.title = std::string_view(block_.get() + pos_ + 4, title_length);
      record.text = std::string_view(block_.get() + pos_ + 8 + title_length, text_length);
      pos_ += size;
      trailing_ = 0;
      return true;
    }
  }

  // A field over its limit: keep the fronts aside, drop the rest.
  pos_ += 4;
  const std::size_t title_kept = std::min<std::size_t>(title_length, title_limit_);
  if (!ensure(title_kept)) return cut_short();
  title_.assign(block_.get() + pos_, title_kept);
  pos_ += title_kept;
  if (!skip(title_length - title_kept) || !ensure(4)) return cut_short();
  const std::uint32_t text_length = le32_at(pos_);
  record.text_length = text_length;
  pos_ += 4;
  const std::size_t text_kept = std::min<std::size_t>(text_length, text_limit_);
  if (!ensure(text_kept)) return cut_short();
  text_.assign(block_.get() + pos_, text_kept);
  pos_ += text_kept;
  if (!skip(text_length - text_kept)) return cut_short();
  record.title = title_;
  record.text = text_;
  trailing_ = 0;
  return true;
}

}  // namespace xv::keyindex
