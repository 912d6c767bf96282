// The packed records of a dictionary held in memory (a mapped file): the
// same records, cut at the same limits, with the same count of trailing
// bytes, as RecordReader reads from a stream.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "common/byte_order.h"
#include "format/packed_record.h"

namespace xv::keyindex {

class MappedRecords {
 public:
  MappedRecords(std::string_view bytes, std::size_t title_limit, std::size_t text_limit)
      : bytes_(bytes), title_limit_(title_limit), text_limit_(text_limit) {}

  // The next whole record; false at the end (a record cut short included).
  bool next(PackedRecord& record) {
    const std::size_t left = bytes_.size() - pos_;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + pos_);
    if (left < 4) return false;
    const std::uint32_t title_length = get_le32(p);
    if (left - 4 < title_length || left - 4 - title_length < 4) return false;
    const std::uint32_t text_length = get_le32(p + 4 + title_length);
    if (left - 8 - title_length < text_length) return false;
    const char* title = bytes_.data() + pos_ + 4;
    record.title = {title, std::min<std::size_t>(title_length, title_limit_)};
    record.text = {title + title_length + 4, std::min<std::size_t>(text_length, text_limit_)};
    record.title_length = title_length;
    record.text_length = text_length;
    pos_ += std::size_t{8} + title_length + text_length;
    return true;
  }

  // Bytes consumed so far (the records handed out).
  std::uint64_t position() const { return pos_; }
  // Bytes after the last whole record, once next() returned false.
  std::uint64_t trailing_bytes() const { return bytes_.size() - pos_; }

 private:
  std::string_view bytes_;
  std::size_t title_limit_;
  std::size_t text_limit_;
  std::size_t pos_ = 0;
};

}  // namespace xv::keyindex
