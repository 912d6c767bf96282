#include "format/key_index_view.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "common/byte_order.h"
#include "common/platform/mapped_file.h"
#include "common/platform/read_only_file.h"
#include "common/status.h"

namespace xv::format {

// The bytes behind a view opened from a path: a mapping of a regular file
// (with the file kept open, to notice a change of size), or, for any other
// input, the bytes read from it.
class MappedBytes {
 public:
  explicit MappedBytes(std::string path) : path_(std::move(path)) {}

  std::string_view bytes() const {
    return file_.is_open() ? mapping_.bytes() : std::string_view(read_);
  }

  // Maps the regular file `file` (taking it).
  Status map(platform::ReadOnlyFile file, std::uint64_t size) {
    file_ = std::move(file);
    return mapping_.map(file_.descriptor(), size, path_);
  }

  // Reads from `file` up to the end of what the header and the offset table
  // declare.
  Status read_declared(platform::ReadOnlyFile& file);

  bool goes_on() const { return goes_on_; }

  void release(std::uint64_t begin, std::uint64_t end) const {
    if (file_.is_open()) mapping_.release(begin, end);
  }

  bool changed() const {
    if (!file_.is_open()) return false;
    if (mapping_.cut_short()) return true;
    const auto info = file_.info();
    return info && info->size != mapping_.bytes().size();
  }

 private:
  // Appends bytes from `file` until read_ holds `size` bytes or the input
  // ends.
  Status read_up_to(platform::ReadOnlyFile& file, std::uint64_t size);

  std::string path_;  // for the messages
  platform::ReadOnlyFile file_;
  MappedFile mapping_;
  std::string read_;
  bool goes_on_ = false;  // a stream held a byte after the declared end
};

Status MappedBytes::read_up_to(platform::ReadOnlyFile& file, std::uint64_t size) {
  while (read_.size() < size) {
    constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;
    const auto want = static_cast<std::size_t>(std::min(size - read_.size(), kChunk));
    const std::size_t old = read_.size();
    read_.resize(old + want);
    std::size_t got = 0;
    const Status read = file.read(read_.data() + old, want, got);
    read_.resize(old + got);
    if (!read) return read;
    if (got == 0) break;
  }
  return {};
}

// What a key index file declares: the header, the node table up to the
// offset table, the offset table, and every record the offset table names
// (a sound file's last record ends the file). Nothing of a stream that does
// not carry the fixed words is read beyond the header.
Status MappedBytes::read_declared(platform::ReadOnlyFile& file) {
  if (Status s = read_up_to(file, kHeaderSize); !s) return s;
  if (read_.size() < kHeaderSize) return {};
  const KeyIndexHeader h = decode_header(reinterpret_cast<const unsigned char*>(read_.data()));
  if (!h.fixed_words_in_place()) return {};
  const std::uint64_t table_end =
      std::uint64_t{h.offset_table_offset} + kOffsetEntrySize * std::uint64_t{h.record_count};
  if (Status s = read_up_to(file, std::max<std::uint64_t>(table_end, h.record_area_offset)); !s) {
    return s;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(read_.data());
  const std::uint64_t entries_end = std::min<std::uint64_t>(table_end, read_.size());
  std::uint64_t last_record = h.record_area_offset;
  for (std::uint64_t at = h.offset_table_offset; at + kOffsetEntrySize <= entries_end;
       at += kOffsetEntrySize) {
    last_record = std::max<std::uint64_t>(last_record, get_le32(bytes + at));
  }
  // The last record: its title length, then its fixed fields, then its text.
  if (Status s = read_up_to(file, last_record + 1); !s) return s;
  if (read_.size() <= last_record) return {};
  const std::uint64_t title_length = static_cast<unsigned char>(read_[last_record]);
  const std::uint64_t text_length_at = last_record + 5 + title_length;
  if (Status s = read_up_to(file, text_length_at + 2); !s) return s;
  if (read_.size() < text_length_at + 2) return {};
  const std::uint64_t text_length =
      get_le16(reinterpret_cast<const unsigned char*>(read_.data()) + text_length_at);
  const std::uint64_t end = text_length_at + 2 + text_length;
  if (Status s = read_up_to(file, end); !s) return s;
  // One byte more tells whether anything follows (verify reports it).
  char next = 0;
  std::size_t got = 0;
  static_cast<void>(file.read(&next, 1, got));
  goes_on_ = got > 0;
  return {};
}

KeyIndexView::OpenResult KeyIndexView::open(const std::string& path, bool require_key_index) {
  OpenResult result;
  OpenError& error = result.error;
  platform::ReadOnlyFile file;
  if (Status opened = file.open(path); !opened) {
    error.status = std::move(opened);
    return result;
  }
  auto storage = std::make_unique<MappedBytes>(path);
  Status read;
  const auto info = file.info();
  if (!info) {
    read = Status::from_errno("cannot read", path);
  } else if (info->kind == platform::FileKind::directory) {
    error.status = Status::io("cannot read " + path + ": it is a directory", EISDIR);
    return result;
  } else if (info->kind == platform::FileKind::regular) {
    read = storage->map(std::move(file), info->size);
  } else {
    read = storage->read_declared(file);
  }
  if (!read) {
    error.status = std::move(read);
    return result;
  }
  KeyIndexView view(storage->bytes());
  view.storage_ = std::move(storage);
  view.path_ = path;
  if (require_key_index) {
    if (const Status key_index = view.check_key_index(); !key_index) {
      const std::string& reason = key_index.message();
      error.status = Status::bad_input(path + " is not a key index file (.xv2): " + reason);
      error.problems.push_back({view.has_header() ? kFixed44Offset : 0, reason});
      if (view.has_header() && view.header().fixed44 == kFixed44) {
        error.problems.back().offset = kFixed666Offset;
      }
      return result;
    }
  }
  result.view.emplace(std::move(view));
  return result;
}

KeyIndexView::KeyIndexView(std::string_view bytes) : bytes_(bytes) { read_layout(); }

void KeyIndexView::release(std::uint64_t begin, std::uint64_t end) const {
  if (storage_) storage_->release(begin, end);
}
KeyIndexView::KeyIndexView(KeyIndexView&&) noexcept = default;
KeyIndexView& KeyIndexView::operator=(KeyIndexView&&) noexcept = default;
KeyIndexView::~KeyIndexView() = default;

void KeyIndexView::read_layout() {
  if (!has_header()) return;
  header_ = decode_header(reinterpret_cast<const unsigned char*>(bytes_.data()));
  const std::uint64_t size = bytes_.size();
  const std::uint64_t nodes_begin = header_.node_table_offset;
  const std::uint64_t nodes_end = std::min<std::uint64_t>(header_.offset_table_offset, size);
  if (nodes_begin <= nodes_end) {
    node_count_ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>((nodes_end - nodes_begin) / kNodeSize, kMaxNodes));
  }
  const std::uint64_t offsets_begin = header_.offset_table_offset;
  if (offsets_begin <= size) {
    offset_entries_ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(header_.record_count, (size - offsets_begin) / kOffsetEntrySize));
  }
}

Status KeyIndexView::check_key_index() const {
  if (!has_header()) {
    return Status::bad_input("it is " + std::to_string(file_size()) +
                             " bytes long, shorter than the 76-byte header of a key index file");
  }
  if (header_.fixed44 != kFixed44) {
    return Status::bad_input("the word at offset 20 is " + std::to_string(header_.fixed44) +
                             ", not 44");
  }
  if (header_.fixed666 != kFixed666) {
    return Status::bad_input("the word at offset 28 is " + std::to_string(header_.fixed666) +
                             ", not 666");
  }
  return {};
}

bool KeyIndexView::stream_goes_on() const { return storage_ && storage_->goes_on(); }

bool KeyIndexView::changed_while_open() const { return storage_ && storage_->changed(); }

std::string KeyIndexView::changed_message() const {
  return path_ + " changed size while it was read; what was read from it cannot be trusted";
}

std::uint64_t KeyIndexView::slot_offset(std::uint32_t node, unsigned slot) const {
  return std::uint64_t{header_.node_table_offset} + std::uint64_t{node} * kNodeSize +
         std::uint64_t{slot} * kSlotSize;
}

std::optional<Slot> KeyIndexView::slot(std::uint32_t node, unsigned slot) const {
  if (node >= node_count_ || slot >= kSlotsPerNode) return std::nullopt;
  const std::uint64_t offset = slot_offset(node, slot);
  if (offset + kSlotSize > bytes_.size()) return std::nullopt;
  return decode_slot(get_le24(reinterpret_cast<const unsigned char*>(bytes_.data()) + offset));
}

std::uint64_t KeyIndexView::offset_entry_offset(std::uint32_t record) const {
  return std::uint64_t{header_.offset_table_offset} + std::uint64_t{record} * kOffsetEntrySize;
}

std::optional<std::uint32_t> KeyIndexView::record_offset(std::uint32_t record) const {
  if (record >= offset_entries_) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(bytes_.data());
  return get_le32(bytes + offset_entry_offset(record));
}

std::optional<IndexRecord> KeyIndexView::record_at(std::uint64_t offset) const {
  if (offset >= bytes_.size()) return std::nullopt;
  return decode_index_record(bytes_.substr(offset), offset);
}

std::optional<IndexRecord> KeyIndexView::record(std::uint32_t record) const {
  const auto offset = record_offset(record);
  if (!offset) return std::nullopt;
  return record_at(*offset);
}

std::optional<IndexRecord> KeyIndexView::leaf_record(std::uint32_t leaf_value) const {
  switch (header_.index_mode) {
    case kModeOffsets:
      return record_at(leaf_value);
    case kModeRecordNumbers:
      if (leaf_value >= header_.record_count) return std::nullopt;
      return record(leaf_value);
    default:
      return std::nullopt;
  }
}

}  // namespace xv::format
