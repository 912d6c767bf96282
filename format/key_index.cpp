#include "format/key_index.h"

#include <algorithm>
#include <cstring>

#include "common/byte_order.h"

namespace xv::format {
namespace {

// The text of a NUL-terminated field: up to its first NUL or its end.
std::string field_text(const unsigned char* bytes, std::size_t offset, std::size_t width) {
  const char* field = reinterpret_cast<const char*>(bytes) + offset;
  return std::string(field, strnlen(field, width));
}

void put_field_text(unsigned char* bytes, std::size_t offset, std::string_view text,
                    std::size_t max_length) {
  std::memcpy(bytes + offset, text.data(), std::min(text.size(), max_length));
}

}  // namespace

std::uint64_t KeyIndexHeader::declared_node_count() const {
  if (offset_table_offset < node_table_offset) return 0;
  return (std::uint64_t{offset_table_offset} - node_table_offset) / kNodeSize;
}

HeaderBytes encode_header(const KeyIndexHeader& h) {
  HeaderBytes b{};
  put_le32(b.data() + kIndexModeOffset, h.index_mode);
  put_field_text(b.data(), kLabelOffset, h.label, kMaxLabelLength);
  put_le32(b.data() + kFixed44Offset, h.fixed44);
  put_le32(b.data() + kRecordCountOffset, h.record_count);
  put_le32(b.data() + kFixed666Offset, h.fixed666);
  put_field_text(b.data(), kContactOffset, h.contact, kMaxContactLength);
  put_le32(b.data() + kRecordAreaOffset, h.record_area_offset);
  put_le32(b.data() + kNodeTableOffset, h.node_table_offset);
  put_le32(b.data() + kOffsetTableOffset, h.offset_table_offset);
  return b;
}

KeyIndexHeader decode_header(const unsigned char* b) {
  KeyIndexHeader h;
  h.index_mode = get_le32(b + kIndexModeOffset);
  h.label = field_text(b, kLabelOffset, kLabelFieldSize);
  h.fixed44 = get_le32(b + kFixed44Offset);
  h.record_count = get_le32(b + kRecordCountOffset);
  h.fixed666 = get_le32(b + kFixed666Offset);
  h.contact = field_text(b, kContactOffset, kContactFieldSize);
  h.record_area_offset = get_le32(b + kRecordAreaOffset);
  h.node_table_offset = get_le32(b + kNodeTableOffset);
  h.offset_table_offset = get_le32(b + kOffsetTableOffset);
  return h;
}

KeyIndexHeader make_header(std::string_view label, std::string_view contact_link) {
  KeyIndexHeader h;
  h.label = std::string(label.substr(0, kMaxLabelLength));
  h.contact = std::string(contact_link.substr(0, kMaxContactLength));
  return h;
}

void place_sections(KeyIndexHeader& header, std::uint64_t nodes, std::uint64_t records) {
  const std::uint64_t offsets_at = kHeaderSize + kNodeSize * nodes;
  header.record_count = static_cast<std::uint32_t>(records);
  header.node_table_offset = static_cast<std::uint32_t>(kHeaderSize);
  header.offset_table_offset = static_cast<std::uint32_t>(offsets_at);
  header.record_area_offset = static_cast<std::uint32_t>(record_area_offset(nodes, records));
}

void encode_index_record(unsigned char* p, std::string_view title, std::uint32_t record_number,
                         std::string_view text) {
  encode_index_record(p, title, record_number, text,
                      [](unsigned char* to, const char* from, std::size_t size) {
                        if (size > 0) std::memcpy(to, from, size);
                        return true;
                      });
}

std::optional<IndexRecord> decode_index_record(std::string_view bytes, std::uint64_t offset) {
  if (bytes.empty()) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t title_length = p[0];
  const std::size_t number_at = 1 + title_length;
  if (number_at + 6 > bytes.size()) return std::nullopt;
  const std::size_t text_length = get_le16(p + number_at + 4);
  const std::size_t text_at = number_at + 6;
  if (text_at + text_length > bytes.size()) return std::nullopt;
  IndexRecord r;
  r.offset = offset;
  r.title = bytes.substr(1, title_length);
  r.record_number = get_le32(p + number_at);
  r.text = bytes.substr(text_at, text_length);
  return r;
}

}  // namespace xv::format
