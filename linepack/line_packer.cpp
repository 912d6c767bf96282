#include "line_packer.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "cp1250.h"
#include "index_format.h"
#include "line_reader.h"
#include "packed_record.h"

namespace xv::linepack {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Collects packed records and hands them to the stream in large blocks.
class RecordSink {
 public:
  RecordSink(std::FILE* out, std::size_t block_size) : out_(out), block_size_(block_size) {
    buffer_.reserve(block_size + 4096);
  }

  bool add(std::string_view title, std::string_view text) {
    encode_packed_record(buffer_, title, text);
    return buffer_.size() < block_size_ || flush();
  }

  bool flush() {
    errno = 0;
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) {
      error_number_ = errno != 0 ? errno : EIO;
      return false;
    }
    buffer_.clear();
    return true;
  }

  int error_number() const { return error_number_; }

 private:
  std::FILE* out_;
  std::size_t block_size_;
  std::string buffer_;
  int error_number_ = 0;
};

class Packer {
 public:
  Packer(const PackOptions& options, const WarningSink& warn) : options_(options), warn_(warn) {}

  // Turns one line into the field to write, in `storage` when it had to be
  // converted; false (with the result's status set) when the line is refused.
  bool field(const Line& line, std::string& storage, std::string_view& field) {
    std::string_view bytes = line.bytes;
    if (line.number == 1 && bytes.starts_with(kUtf8Bom)) {
      if (options_.from_utf8) {
        bytes.remove_prefix(kUtf8Bom.size());
      } else {
        warn({PackWarning::Kind::utf8_bom, line.number});
      }
    }
    if (options_.from_utf8) {
      storage.clear();
      const Utf8ToCp1250Result converted = utf8_to_cp1250(bytes, storage);
      if (converted.malformed > 0) {
        result_.status = PackResult::Status::malformed_utf8;
        result_.line = line.number;
        result_.column = converted.first_malformed + 1 + (line.bytes.size() - bytes.size());
        return false;
      }
      if (converted.substitutions > 0) {
        if (result_.substitutions == 0) result_.first_substitution_line = line.number;
        result_.substitutions += converted.substitutions;
      }
      bytes = storage;
    }
    if (bytes.size() > options_.field_limit) {
      result_.status = PackResult::Status::line_too_long;
      result_.line = line.number;
      return false;
    }
    if (std::memchr(bytes.data(), '\0', bytes.size()) != nullptr) {
      warn({PackWarning::Kind::nul_byte, line.number});
    }
    field = bytes;
    return true;
  }

  void warn(const PackWarning& warning) {
    if (warn_) warn_(warning);
  }

  PackResult& result() { return result_; }

 private:
  const PackOptions& options_;
  const WarningSink& warn_;
  PackResult result_;
};

}  // namespace

PackResult pack_lines(std::FILE* in, std::FILE* out, const PackOptions& options,
                      const WarningSink& warn) {
  LineReader reader(in, options.block_size);
  RecordSink sink(out, options.block_size);
  Packer packer(options, warn);
  PackResult& result = packer.result();

  std::string title;  // the title, kept while the text line is read
  std::string converted_title, converted_text;
  Line line;
  for (;;) {
    LineReader::Status status = reader.next(line);
    if (status == LineReader::Status::end) break;
    if (status == LineReader::Status::error) {
      result.status = PackResult::Status::read_error;
      result.error_number = reader.error_number();
      return result;
    }
    std::string_view field;
    if (!packer.field(line, converted_title, field)) return result;
    title.assign(field);
    const std::uint64_t title_line = line.number;
    result.lines = line.number;
    if (title.size() > keyindex::kMaxTitleLength) {
      packer.warn({PackWarning::Kind::long_title, title_line, title.size()});
    }

    std::string_view text;
    status = reader.next(line);
    if (status == LineReader::Status::error) {
      result.status = PackResult::Status::read_error;
      result.error_number = reader.error_number();
      return result;
    }
    if (status == LineReader::Status::end) {
      packer.warn({PackWarning::Kind::missing_text, title_line});
    } else {
      if (!packer.field(line, converted_text, text)) return result;
      result.lines = line.number;
      if (text.size() > keyindex::kMaxTextLength) {
        packer.warn({PackWarning::Kind::long_text, line.number, text.size()});
      }
    }
    if (!sink.add(title, text)) {
      result.status = PackResult::Status::write_error;
      result.error_number = sink.error_number();
      return result;
    }
    ++result.entries;
  }
  if (!sink.flush()) {
    result.status = PackResult::Status::write_error;
    result.error_number = sink.error_number();
    return result;
  }
  errno = 0;
  if (std::fflush(out) != 0) {
    result.status = PackResult::Status::write_error;
    result.error_number = errno != 0 ? errno : EIO;
  }
  return result;
}

}  // namespace xv::linepack
