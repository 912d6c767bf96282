#include "line_reader.h"

#include <cerrno>
#include <cstring>

namespace xv::linepack {

LineReader::LineReader(std::FILE* in, std::size_t block_size)
    : in_(in), block_(block_size == 0 ? 1 : block_size) {}

bool LineReader::fill() {
  begin_ = end_ = 0;
  if (at_end_) return false;
  errno = 0;
  const std::size_t got = std::fread(block_.data(), 1, block_.size(), in_);
  if (std::ferror(in_)) {
    error_number_ = errno != 0 ? errno : EIO;
    failed_ = true;
    at_end_ = true;
    return false;
  }
  if (got < block_.size()) at_end_ = true;
  end_ = got;
  if (const void* mark = std::memchr(block_.data(), kEndOfText, got)) {
    end_ = static_cast<std::size_t>(static_cast<const char*>(mark) - block_.data());
    at_end_ = true;
  }
  return end_ > 0;
}

LineReader::Status LineReader::next(Line& line) {
  bool spanning = false;
  for (;;) {
    if (begin_ < end_) {
      const char* start = block_.data() + begin_;
      const std::size_t available = end_ - begin_;
      const void* lf = std::memchr(start, '\n', available);
      if (lf != nullptr) {
        const auto length = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
        begin_ += length + 1;
        std::string_view bytes(start, length);
        if (spanning) {
          spanning_.append(start, length);
          bytes = spanning_;
        }
        if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
        line = Line{bytes, ++number_, true};
        return Status::line;
      }
      if (!spanning) spanning_.clear();
      spanning_.append(start, available);
      spanning = true;
      begin_ = end_;
    }
    if (!fill()) {
      if (failed_) return Status::error;
      if (!spanning) return Status::end;
      line = Line{spanning_, ++number_, false};
      return Status::line;
    }
  }
}

}  // namespace xv::linepack
