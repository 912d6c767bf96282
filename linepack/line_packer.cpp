#include "line_packer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "byte_order.h"

#include "cp1250.h"
#include "index_format.h"
#include "line_reader.h"
#include "packed_record.h"
#include "writeback.h"

namespace xv::linepack {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Collects packed records and hands them to the stream in large blocks.
// On request, when the stream is a regular file, the disk write of each
// block is started once it is written and the file is synced in the
// background as it grows, so the fsync that commits it finds little left.
class RecordSink {
 public:
  RecordSink(std::FILE* out, std::size_t block_size, std::uint64_t sync_every)
      : out_(out), block_size_(block_size), buffer_(block_size + 4096) {
    struct stat status {};
    const int fd = ::fileno(out);
    if (sync_every > 0 && fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
      const off_t position = ::ftello(out);
      if (position >= 0) {
        fd_ = fd;
        position_ = synced_ = static_cast<std::uint64_t>(position);
        const long page = ::sysconf(_SC_PAGESIZE);
        page_ = page > 0 ? static_cast<std::uint64_t>(page) : 4096;
        sync_.emplace(fd, sync_every);
      }
    }
  }

  bool add(std::string_view title, std::string_view text) {
    const std::size_t size = 8 + title.size() + text.size();
    if (buffer_.size() - used_ < size) buffer_.resize(used_ + size);
    auto* p = reinterpret_cast<unsigned char*>(buffer_.data() + used_);
    put_le32(p, static_cast<std::uint32_t>(title.size()));
    if (!title.empty()) std::memcpy(p + 4, title.data(), title.size());
    p += 4 + title.size();
    put_le32(p, static_cast<std::uint32_t>(text.size()));
    if (!text.empty()) std::memcpy(p + 4, text.data(), text.size());
    used_ += size;
    return used_ < block_size_ || flush();
  }

  bool flush() {
    if (used_ == 0) return true;
    errno = 0;
    if (std::fwrite(buffer_.data(), 1, used_, out_) != used_ ||
        (fd_ >= 0 && std::fflush(out_) != 0)) {
      error_number_ = errno != 0 ? errno : EIO;
      return false;
    }
    if (fd_ >= 0) {
      // Whole pages only: the last, partly written one is written again later.
      position_ += used_;
      sync_->written(used_);
      const std::uint64_t whole = position_ / page_ * page_;
      if (whole > synced_) {
        start_writeback(fd_, synced_, whole - synced_);
        synced_ = whole;
      }
    }
    used_ = 0;
    return true;
  }

  // Flushes the records and waits for the background sync; false when
  // either failed.
  bool finish() {
    if (!flush()) return false;
    if (sync_) {
      if (const int error_number = sync_->finish(); error_number != 0) {
        error_number_ = error_number;
        return false;
      }
    }
    return true;
  }

  int error_number() const { return error_number_; }

 private:
  std::FILE* out_;
  std::size_t block_size_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  int error_number_ = 0;
  int fd_ = -1;                // the output's file, when it is a regular one
  std::uint64_t position_ = 0;  // file offset behind the last block written
  std::uint64_t synced_ = 0;    // the disk write is started for the file up to here
  std::uint64_t page_ = 4096;
  std::optional<BackgroundSync> sync_;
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
    // The reader found any NUL of the line; a conversion keeps NUL and adds none,
    // but its output is cheap to check where it is made.
    if (options_.from_utf8 ? std::memchr(bytes.data(), '\0', bytes.size()) != nullptr
                           : line.has_nul) {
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
  RecordSink sink(out, options.block_size, options.sync_every);
  Packer packer(options, warn);
  PackResult& result = packer.result();

  std::string converted_title, converted_text;
  Line line, title_line;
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
    // The title stays in the reader (held while the text line is read) when
    // it is the line's bytes as they are; a converted title is in its own string.
    const bool title_is_line = field.data() == line.bytes.data() && field.size() == line.bytes.size();
    std::string_view title = field;
    title_line = line;
    result.lines = line.number;
    if (title.size() > keyindex::kMaxTitleLength) {
      packer.warn({PackWarning::Kind::long_title, title_line.number, title.size()});
    }

    std::string_view text;
    status = reader.next(line, title_line);
    if (title_is_line) title = title_line.bytes;
    if (status == LineReader::Status::error) {
      result.status = PackResult::Status::read_error;
      result.error_number = reader.error_number();
      return result;
    }
    if (status == LineReader::Status::end) {
      packer.warn({PackWarning::Kind::missing_text, title_line.number});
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
  if (!sink.finish()) {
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
