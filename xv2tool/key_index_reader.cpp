#include "key_index_reader.h"

#include <algorithm>

#include "byte_order.h"
#include "format/key_index.h"

namespace xv::xv2tool {

namespace kf = xv::format;

namespace {

const unsigned char* at(std::string_view bytes, std::uint64_t offset) {
  return reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
}

// The text of a NUL-terminated field: up to its first NUL or its end.
std::string field_text(std::string_view bytes, std::size_t offset, std::size_t width) {
  std::string_view field = bytes.substr(offset, width);
  return std::string(field.substr(0, field.find('\0')));
}

}  // namespace

KeyIndexReader::KeyIndexReader(std::string_view bytes) : bytes_(bytes) {
  if (!has_header()) return;
  auto word = [&](std::size_t offset) { return get_le32(at(bytes_, offset)); };
  header_.index_mode = word(kf::kIndexModeOffset);
  header_.label = field_text(bytes_, kf::kLabelOffset, kf::kLabelFieldSize);
  header_.fixed44 = word(kf::kFixed44Offset);
  header_.record_count = word(kf::kRecordCountOffset);
  header_.fixed666 = word(kf::kFixed666Offset);
  header_.contact = field_text(bytes_, kf::kContactOffset, kf::kContactFieldSize);
  header_.record_area_offset = word(kf::kRecordAreaOffset);
  header_.node_table_offset = word(kf::kNodeTableOffset);
  header_.offset_table_offset = word(kf::kOffsetTableOffset);

  const std::uint64_t size = bytes_.size();
  const std::uint64_t nodes_begin = header_.node_table_offset;
  const std::uint64_t nodes_end = std::min<std::uint64_t>(header_.offset_table_offset, size);
  if (nodes_begin <= nodes_end) {
    node_count_ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>((nodes_end - nodes_begin) / kf::kNodeSize, kf::kMaxNodes));
  }
  const std::uint64_t offsets_begin = header_.offset_table_offset;
  if (offsets_begin <= size) {
    offset_entries_ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(header_.record_count, (size - offsets_begin) / 4));
  }
}

bool KeyIndexReader::looks_like_key_index() const {
  return has_header() && header_.fixed44 == kf::kFixed44 && header_.fixed666 == kf::kFixed666;
}

std::uint64_t KeyIndexReader::slot_offset(std::uint32_t node, unsigned slot) const {
  return std::uint64_t{header_.node_table_offset} + std::uint64_t{node} * kf::kNodeSize +
         std::uint64_t{slot} * kf::kSlotSize;
}

std::optional<Slot> KeyIndexReader::slot(std::uint32_t node, unsigned slot) const {
  if (node >= node_count_ || slot >= kf::kSlotsPerNode) return std::nullopt;
  const std::uint64_t offset = slot_offset(node, slot);
  if (offset + kf::kSlotSize > bytes_.size()) return std::nullopt;
  Slot s;
  s.raw = get_le24(at(bytes_, offset));
  if (s.raw == 0) {
    s.kind = SlotKind::empty;
  } else if (kf::slot_is_leaf(s.raw)) {
    s.kind = SlotKind::leaf;
  } else {
    s.kind = SlotKind::link;
  }
  s.payload = kf::slot_payload(s.raw);
  return s;
}

std::uint64_t KeyIndexReader::offset_entry_offset(std::uint32_t record) const {
  return std::uint64_t{header_.offset_table_offset} + std::uint64_t{record} * 4;
}

std::optional<std::uint32_t> KeyIndexReader::record_offset(std::uint32_t record) const {
  if (record >= offset_entries_) return std::nullopt;
  return get_le32(at(bytes_, offset_entry_offset(record)));
}

std::optional<IndexRecord> KeyIndexReader::record_at(std::uint64_t offset) const {
  const std::uint64_t size = bytes_.size();
  if (offset >= size) return std::nullopt;
  IndexRecord r;
  r.offset = offset;
  const std::uint64_t title_length = *at(bytes_, offset);
  const std::uint64_t number_at = offset + 1 + title_length;
  if (number_at + 6 > size) return std::nullopt;
  r.title = bytes_.substr(offset + 1, title_length);
  r.record_number = get_le32(at(bytes_, number_at));
  const std::uint64_t text_length = get_le16(at(bytes_, number_at + 4));
  const std::uint64_t text_at = number_at + 6;
  if (text_at + text_length > size) return std::nullopt;
  r.text = bytes_.substr(text_at, text_length);
  return r;
}

std::optional<IndexRecord> KeyIndexReader::record(std::uint32_t record) const {
  const auto offset = record_offset(record);
  if (!offset) return std::nullopt;
  return record_at(*offset);
}

std::optional<IndexRecord> KeyIndexReader::leaf_record(std::uint32_t leaf_value) const {
  switch (header_.index_mode) {
    case kf::kModeOffsets:
      return record_at(leaf_value);
    case kf::kModeRecordNumbers:
      if (leaf_value >= header_.record_count) return std::nullopt;
      return record(leaf_value);
    default:
      return std::nullopt;
  }
}

std::string foreign_file_reason(const KeyIndexReader& reader) {
  if (!reader.has_header()) {
    return "it is " + std::to_string(reader.file_size()) +
           " bytes long, shorter than the 76-byte header of a key index file";
  }
  const Header& h = reader.header();
  if (h.fixed44 != kf::kFixed44) {
    return "the word at offset 20 is " + std::to_string(h.fixed44) + ", not 44";
  }
  if (h.fixed666 != kf::kFixed666) {
    return "the word at offset 28 is " + std::to_string(h.fixed666) + ", not 666";
  }
  return {};
}

}  // namespace xv::xv2tool
