// The key index file (.xv2), the file the phone reads. Layout constants shared
// by the writer (index_writer.*) and every reader (xv2tool). The full format
// reference is docs/xv2-format.md.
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
// (index mode 2).
#pragma once

#include <cstddef>
#include <cstdint>

namespace xv::keyindex {

// Header (IndexHeader) field offsets.
inline constexpr std::size_t kHeaderSize = 76;
inline constexpr std::size_t kIndexModeOffset = 0;     // u32: 1 or 2
inline constexpr std::size_t kLabelOffset = 4;         // 16 bytes, NUL-terminated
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

// Node table.
inline constexpr std::size_t kSlotsPerNode = 9;
inline constexpr std::size_t kSlotSize = 3;
inline constexpr std::size_t kNodeSize = kSlotsPerNode * kSlotSize;  // 27
inline constexpr std::uint32_t kMaxSlotPayload = 0x7FFFFF;  // node number or leaf value
inline constexpr std::uint64_t kMaxNodes = std::uint64_t{kMaxSlotPayload} + 1;

// Index records.
inline constexpr std::size_t kIndexRecordFixedSize = 7;  // u8 + u32 + u16
inline constexpr std::size_t kMaxTitleLength = 255;
inline constexpr std::size_t kMaxTextLength = 65535;

inline constexpr bool slot_is_leaf(std::uint32_t value) { return (value & 1) != 0; }
inline constexpr std::uint32_t slot_payload(std::uint32_t value) { return value >> 1; }
inline constexpr std::uint32_t link_value(std::uint32_t node) { return node << 1; }
inline constexpr std::uint32_t leaf_value(std::uint32_t v) { return (v << 1) | 1; }

}  // namespace xv::keyindex
