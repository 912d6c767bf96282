#include "line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace xv::linepack {

LineReader::LineReader(std::FILE* in, std::size_t block_size)
    : in_(in), block_size_(block_size == 0 ? 1 : block_size), buffer_(block_size_) {}

bool LineReader::fill() {
  if (at_end_) return false;
  const std::size_t keep = hold_previous_ ? previous_ : begin_;
  if (keep > 0) {
    std::memmove(buffer_.data(), buffer_.data() + keep, end_ - keep);
    previous_ -= std::min(previous_, keep);
    held_ -= std::min(held_, keep);
    begin_ -= keep;
    scanned_ -= keep;
    end_ -= keep;
    if (nul_ != kNone) nul_ -= keep;
  }
  if (buffer_.size() - end_ < block_size_) buffer_.resize(end_ + block_size_);

  char* const fresh = buffer_.data() + end_;
  errno = 0;
  const std::size_t got = std::fread(fresh, 1, block_size_, in_);
  if (std::ferror(in_)) {
    error_number_ = errno != 0 ? errno : EIO;
    failed_ = true;
    at_end_ = true;
    return false;
  }
  if (got < block_size_) at_end_ = true;
  std::size_t length = got;
  if (const void* mark = std::memchr(fresh, kEndOfText, got)) {
    length = static_cast<std::size_t>(static_cast<const char*>(mark) - fresh);
    at_end_ = true;
  }
  if (nul_ == kNone) {
    if (const void* nul = std::memchr(fresh, '\0', length)) {
      nul_ = static_cast<std::size_t>(static_cast<const char*>(nul) - buffer_.data());
    }
  }
  end_ += length;
  return length > 0;
}

LineReader::Status LineReader::read(Line& line) {
  for (;;) {
    if (scanned_ < end_) {
      char* const base = buffer_.data();
      if (const void* lf = std::memchr(base + scanned_, '\n', end_ - scanned_)) {
        const auto stop = static_cast<std::size_t>(static_cast<const char*>(lf) - base);
        const std::size_t start = begin_;
        const bool has_nul = nul_ < stop;
        previous_ = start;
        begin_ = scanned_ = stop + 1;
        if (nul_ != kNone && nul_ < begin_) {
          const void* nul = std::memchr(base + begin_, '\0', end_ - begin_);
          nul_ = nul == nullptr ? kNone : static_cast<std::size_t>(static_cast<const char*>(nul) - base);
        }
        std::string_view bytes(base + start, stop - start);
        if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
        line = Line{bytes, ++number_, true, has_nul};
        return Status::line;
      }
      scanned_ = end_;
    }
    if (!fill()) {
      if (failed_) return Status::error;
      if (begin_ == end_) return Status::end;
      const std::size_t start = begin_;
      const bool has_nul = nul_ != kNone;
      previous_ = start;
      begin_ = scanned_ = end_;
      nul_ = kNone;
      line = Line{std::string_view(buffer_.data() + start, end_ - start), ++number_, false, has_nul};
      return Status::line;
    }
  }
}

LineReader::Status LineReader::next(Line& line) {
  hold_previous_ = false;
  return read(line);
}

LineReader::Status LineReader::next(Line& line, Line& held) {
  hold_previous_ = true;
  held_ = previous_;
  const Status status = read(line);
  hold_previous_ = false;
  held.bytes = std::string_view(buffer_.data() + held_, held.bytes.size());
  return status;
}

}  // namespace xv::linepack
