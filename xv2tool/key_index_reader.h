// A bounds-checked, read-only view of a key index file (.xv2) held in memory.
//
// The view never reads outside the bytes it was given and never allocates by
// a length or count read from the file: every accessor checks its position
// against the real size and reports "not there" instead of reading further.
// Whether the file is sound is the business of verify(); the view only makes
// sure that looking at an unsound file is safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xv::xv2tool {

// The 76-byte header, field by field, as stored (not checked).
struct Header {
  std::uint32_t index_mode = 0;
  std::string label;    // bytes up to the first NUL of the 16-byte field
  std::string contact;  // bytes up to the first NUL of the 32-byte field
  std::uint32_t fixed44 = 0;
  std::uint32_t record_count = 0;
  std::uint32_t fixed666 = 0;
  std::uint32_t record_area_offset = 0;
  std::uint32_t node_table_offset = 0;
  std::uint32_t offset_table_offset = 0;
};

enum class SlotKind { empty, link, leaf };

// One decoded slot of the node table.
struct Slot {
  SlotKind kind = SlotKind::empty;
  std::uint32_t raw = 0;      // the 3-byte slot value
  std::uint32_t payload = 0;  // node number of a link, leaf value of a leaf
};

// One index record: u8 title length, title, u32 record number, u16 text
// length, text. The views point into the file's bytes.
struct IndexRecord {
  std::uint64_t offset = 0;  // absolute file offset of the record
  std::string_view title;
  std::uint32_t record_number = 0;
  std::string_view text;
  std::uint64_t size() const { return 7 + title.size() + text.size(); }
};

class KeyIndexReader {
 public:
  // `bytes` must outlive the reader.
  explicit KeyIndexReader(std::string_view bytes);

  std::string_view bytes() const { return bytes_; }
  std::uint64_t file_size() const { return bytes_.size(); }

  // False when the file is shorter than the header; every other accessor
  // then reports nothing.
  bool has_header() const { return bytes_.size() >= 76; }
  const Header& header() const { return header_; }

  // True when the fixed words 44 and 666 are in place: the file is meant to
  // be a key index file (whether it is a sound one is another matter).
  bool looks_like_key_index() const;

  // Number of whole 27-byte node entries between the node table offset and
  // the offset table offset, clipped to the bytes actually present.
  std::uint32_t node_count() const { return node_count_; }

  // Slot `slot` (0..8) of node `node`; nullopt when the node is not in the
  // node table.
  std::optional<Slot> slot(std::uint32_t node, unsigned slot) const;
  // File offset of that slot's three bytes (whether or not it exists).
  std::uint64_t slot_offset(std::uint32_t node, unsigned slot) const;

  // Number of offset table entries actually present: the record count,
  // clipped to the bytes between the offset table offset and the file end.
  std::uint32_t offset_entries() const { return offset_entries_; }
  // Offset table entry `record`; nullopt when it is not in the file.
  std::optional<std::uint32_t> record_offset(std::uint32_t record) const;
  std::uint64_t offset_entry_offset(std::uint32_t record) const;

  // The index record that starts at `offset`; nullopt when it does not fit
  // in the file.
  std::optional<IndexRecord> record_at(std::uint64_t offset) const;
  // The index record with that record number, through the offset table.
  std::optional<IndexRecord> record(std::uint32_t record) const;
  // The index record a leaf value names under the header's index mode
  // (mode 1: an absolute offset; mode 2: a record number); nullopt for an
  // unknown mode or a value that names no record.
  std::optional<IndexRecord> leaf_record(std::uint32_t leaf_value) const;

 private:
  std::string_view bytes_;
  Header header_;
  std::uint32_t node_count_ = 0;
  std::uint32_t offset_entries_ = 0;
};

// Reasons a file cannot be read as a key index file at all; empty when it
// can. Used by the commands before they look further.
std::string foreign_file_reason(const KeyIndexReader& reader);

}  // namespace xv::xv2tool
