// The key index file (.xv2), the file the phone reads: its layout, the
// header with its encode/decode pair, slot values and index records. The one
// definition used by the writer (keyindex) and every reader (xv2tool, the
// desktop viewer). The format reference is docs/xv2-format.md.
//
//   section        starts at                         size
//   header         0                                 76
//   node table     76 (word at 68)                   27 x N   (9 slots x u24 per node)
//   offset table   76 + 27N (word at 72)             4 x R    (u32 absolute offsets)
//   record area    76 + 27N + 4R (word at 64)        the index records, back to back
//
// Index record: u8 title length L1, title, u32 record number, u16 text length
// L2, text. Slot value: 0 empty, 2n link to node n (n > 0), 2v+1 leaf, where
// v is the record's absolute offset (index mode 1) or its record number
// (index mode 2). All integers little-endian.
//
// Nothing here reads or writes a file: these are byte layouts only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/byte_order.h"

namespace xv::format {

// Header field offsets.
inline constexpr std::size_t kHeaderSize = 76;
inline constexpr std::size_t kIndexModeOffset = 0;  // u32: 1 or 2
inline constexpr std::size_t kLabelOffset = 4;      // 16 bytes, NUL-terminated
inline constexpr std::size_t kLabelFieldSize = 16;
inline constexpr std::size_t kFixed44Offset = 20;      // u32: always 44
inline constexpr std::size_t kRecordCountOffset = 24;  // u32
inline constexpr std::size_t kFixed666Offset = 28;     // u32: always 666
inline constexpr std::size_t kContactOffset = 32;      // 32 bytes, NUL-terminated
inline constexpr std::size_t kContactFieldSize = 32;
inline constexpr std::size_t kRecordAreaOffset = 64;   // u32
inline constexpr std::size_t kNodeTableOffset = 68;    // u32: always 76
inline constexpr std::size_t kOffsetTableOffset = 72;  // u32

inline constexpr std::uint32_t kFixed44 = 44;
inline constexpr std::uint32_t kFixed666 = 666;

inline constexpr std::size_t kMaxLabelLength = kLabelFieldSize - 1;      // 15
inline constexpr std::size_t kMaxContactLength = kContactFieldSize - 1;  // 31

// Index modes: what a leaf value is.
inline constexpr std::uint32_t kModeOffsets = 1;        // absolute record offset
inline constexpr std::uint32_t kModeRecordNumbers = 2;  // record number
// Files of at least 8 MiB use record numbers.
inline constexpr std::uint64_t kMaxModeOneFileSize = 0x7FFFFF;

// The index mode a file of `file_size` bytes uses.
inline constexpr std::uint32_t index_mode_for_size(std::uint64_t file_size) {
  return file_size > kMaxModeOneFileSize ? kModeRecordNumbers : kModeOffsets;
}

// Node table.
inline constexpr std::size_t kSlotsPerNode = 9;
inline constexpr std::size_t kSlotSize = 3;
inline constexpr std::size_t kNodeSize = kSlotsPerNode * kSlotSize;  // 27
inline constexpr std::uint32_t kMaxSlotPayload = 0x7FFFFF;           // node number or leaf value
inline constexpr std::uint64_t kMaxNodes = std::uint64_t{kMaxSlotPayload} + 1;

// Offset table.
inline constexpr std::size_t kOffsetEntrySize = 4;

// Index records.
inline constexpr std::size_t kIndexRecordFixedSize = 7;  // u8 + u32 + u16
inline constexpr std::size_t kMaxTitleLength = 255;
inline constexpr std::size_t kMaxTextLength = 65535;

// The 76-byte header, field by field. decode_header() gives the fields as
// stored, unchecked; encode_header() writes them back.
struct KeyIndexHeader {
  std::uint32_t index_mode = 0;
  std::string label;  // bytes up to the first NUL of the 16-byte field
  std::uint32_t fixed44 = kFixed44;
  std::uint32_t record_count = 0;
  std::uint32_t fixed666 = kFixed666;
  std::string contact;  // bytes up to the first NUL of the 32-byte field
  std::uint32_t record_area_offset = 0;
  std::uint32_t node_table_offset = 0;
  std::uint32_t offset_table_offset = 0;

  // True when the fixed words 44 and 666 are in place: the bytes are meant
  // to be a key index file (whether a sound one is another matter).
  bool fixed_words_in_place() const { return fixed44 == kFixed44 && fixed666 == kFixed666; }
  // Number of nodes the section offsets declare: (offset table offset - 76)
  // / 27, rounded down; 0 when the offsets are out of order.
  std::uint64_t declared_node_count() const;
};

using HeaderBytes = std::array<unsigned char, kHeaderSize>;

// The header's bytes: label and contact link cut to 15 and 31 bytes and
// zero-filled, every other byte zero.
HeaderBytes encode_header(const KeyIndexHeader& header);
KeyIndexHeader decode_header(const unsigned char* bytes);  // kHeaderSize bytes

// The header of a new file before its sections are placed: label, contact
// link and the fixed words; index mode, counts and section offsets 0.
KeyIndexHeader make_header(std::string_view label, std::string_view contact_link);

// Places the sections of a file with `nodes` nodes and `records` records:
// node table at 76, offset table behind it, record area behind that.
void place_sections(KeyIndexHeader& header, std::uint64_t nodes, std::uint64_t records);

// Where the record area of a file of `nodes` nodes and `records` records
// starts: behind the header, the node table and the offset table.
inline constexpr std::uint64_t record_area_offset(std::uint64_t nodes, std::uint64_t records) {
  return kHeaderSize + kNodeSize * nodes + kOffsetEntrySize * records;
}

// Slot values (u24 in the file).
inline constexpr bool slot_is_leaf(std::uint32_t value) { return (value & 1) != 0; }
inline constexpr std::uint32_t slot_payload(std::uint32_t value) { return value >> 1; }
inline constexpr std::uint32_t link_value(std::uint32_t node) { return node << 1; }
inline constexpr std::uint32_t leaf_value(std::uint32_t v) { return (v << 1) | 1; }

enum class SlotKind { empty, link, leaf };

// One decoded slot of the node table.
struct Slot {
  SlotKind kind = SlotKind::empty;
  std::uint32_t raw = 0;      // the 3-byte slot value
  std::uint32_t payload = 0;  // node number of a link, leaf value of a leaf
};

inline constexpr Slot decode_slot(std::uint32_t raw) {
  return {raw == 0            ? SlotKind::empty
          : slot_is_leaf(raw) ? SlotKind::leaf
                              : SlotKind::link,
          raw, slot_payload(raw)};
}

// One index record. The views point into the bytes it was decoded from.
struct IndexRecord {
  std::uint64_t offset = 0;  // absolute file offset of the record
  std::string_view title;
  std::uint32_t record_number = 0;
  std::string_view text;
  std::uint64_t size() const { return kIndexRecordFixedSize + title.size() + text.size(); }
};

inline constexpr std::size_t index_record_size(std::size_t title_length, std::size_t text_length) {
  return kIndexRecordFixedSize + title_length + text_length;
}

// Writes the index record to `out` (index_record_size() bytes); the title
// holds at most 255 bytes and the text at most 65,535.
void encode_index_record(unsigned char* out, std::string_view title, std::uint32_t record_number,
                         std::string_view text);

// The same, each field copied by `copy(to, from, size)`, which may refuse
// its field by returning false: the record is then unfinished and the call
// returns false.
template <typename Copy>
bool encode_index_record(unsigned char* out, std::string_view title, std::uint32_t record_number,
                         std::string_view text, const Copy& copy) {
  out[0] = static_cast<unsigned char>(title.size());
  if (!copy(out + 1, title.data(), title.size())) return false;
  put_le32(out + 1 + title.size(), record_number);
  put_le16(out + 5 + title.size(), static_cast<std::uint32_t>(text.size()));
  return copy(out + 7 + title.size(), text.data(), text.size());
}

// The index record at the start of `bytes`, or nullopt when it does not fit
// in them. `offset` is stored in the result as the record's file offset.
std::optional<IndexRecord> decode_index_record(std::string_view bytes, std::uint64_t offset = 0);

}  // namespace xv::format
