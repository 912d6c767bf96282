// A bounds-checked, lazily read view of a key index file (.xv2), with the
// rules for finding entries by their keys.
//
// open() memory-maps a regular file and reads nothing up front but the
// header: a lookup touches the few pages its walk passes through. Any other
// input (a pipe, a character device) is read into memory up to the size its
// header and offset table declare, and no further.
//
// The view never reads outside the file and never allocates by a length or
// count read from the file: every accessor checks its position against the
// real size and reports "not there" instead of reading further. Whether the
// file is sound is the business of verify() (key_index_verify.h); the view
// only makes looking at an unsound file safe. If a mapped file is cut short
// while it is mapped, the pages past its new end read as zeros instead of
// raising SIGBUS, and changed_while_open() reports it: a caller checks it
// after a batch of reads and then trusts nothing it read.
//
// The view does not print and keeps no global state the caller has to set
// up; views of different files can be used from different threads. Related:
// key_index_verify.h (every structural rule, as problems with file offsets)
// and key_index_stats.h (what `xv2tool info` and a viewer show).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "format/key_index.h"

namespace xv::format {

// A fault found in a key index file, at the file offset where it lies.
struct Problem {
  std::uint64_t offset = 0;
  std::string message;
};

class MappedBytes;  // the storage behind a view opened from a path (key_index_view.cpp)

// Why open() gave no view: `status` says it in a whole sentence that names
// the path, without a program name in front, with its kind:
//   io         the path cannot be opened or read, or names a directory
//              (error_number says why: ENOENT, EACCES, EISDIR, ...):
//              "cannot open x.xv2: No such file or directory",
//              "cannot read x: it is a directory"
//   bad_input  readable, but not a key index file (see problems):
//              "x.xv1 is not a key index file (.xv2): the word at offset 20 is 0, not 44"
struct OpenError {
  Status status;
  // bad_input: the reason, at the offset of the field that gives it away.
  std::vector<Problem> problems;
};

class KeyIndexView {
 public:
  struct OpenResult;

  // Opens the file at `path`. With `require_key_index` a file without the
  // fixed words 44 and 666 (or shorter than the header) is refused as
  // not_key_index; without it (for verify) any readable file gives a view.
  static OpenResult open(const std::string& path, bool require_key_index = true);

  // A view of bytes already in memory; they must outlive the view.
  explicit KeyIndexView(std::string_view bytes);

  KeyIndexView(KeyIndexView&&) noexcept;
  KeyIndexView& operator=(KeyIndexView&&) noexcept;
  ~KeyIndexView();

  // All bytes of the file as far as the view holds them. The views an
  // accessor returns point in here and stay valid as long as the view.
  std::string_view bytes() const { return bytes_; }
  // For a mapped file: gives back the memory of the pages within the byte
  // range [begin, end), which a later read maps in again (views into them
  // stay valid). Otherwise nothing.
  void release(std::uint64_t begin, std::uint64_t end) const;
  std::uint64_t file_size() const { return bytes_.size(); }

  // False when the file is shorter than the header; every other accessor
  // then reports nothing.
  bool has_header() const { return bytes_.size() >= kHeaderSize; }
  const KeyIndexHeader& header() const { return header_; }
  std::uint32_t record_count() const { return header_.record_count; }

  // Ok when the file can be read as a key index file at all; otherwise a
  // bad_input Status that says why not ("the word at offset 20 is 0, not 44").
  Status check_key_index() const;

  // For a view read from a stream: true when the stream holds more bytes
  // after the last record its offset table names (they were not read).
  bool stream_goes_on() const;

  // True when the file was cut short while it was mapped: everything read
  // from the view since open() may be zeros where the file had data. The
  // message to show is changed_message().
  bool changed_while_open() const;
  std::string changed_message() const;

  // Number of whole 27-byte nodes between the node table offset and the
  // offset table offset, clipped to the bytes actually present.
  std::uint32_t node_count() const { return node_count_; }
  // The node_count() whole nodes, 27 bytes each, node 0 first: for a pass
  // over every node without a bounds check per slot.
  std::string_view node_table() const {
    if (node_count_ == 0) return {};
    return bytes_.substr(header_.node_table_offset, std::size_t{node_count_} * kNodeSize);
  }

  // Slot `slot` (0..8) of node `node`; nullopt when the node is not in the
  // node table.
  std::optional<Slot> slot(std::uint32_t node, unsigned slot) const;
  // File offset of that slot's three bytes (whether or not it exists).
  std::uint64_t slot_offset(std::uint32_t node, unsigned slot) const;

  // Number of offset table entries actually present: the record count,
  // clipped to the bytes between the offset table offset and the file end.
  std::uint32_t offset_entries() const { return offset_entries_; }
  // The offset_entries() entries, 4 bytes each, record 0 first.
  std::string_view offset_table() const {
    if (offset_entries_ == 0) return {};
    return bytes_.substr(header_.offset_table_offset,
                         std::size_t{offset_entries_} * kOffsetEntrySize);
  }
  // Offset table entry `record`; nullopt when it is not in the file.
  std::optional<std::uint32_t> record_offset(std::uint32_t record) const;
  std::uint64_t offset_entry_offset(std::uint32_t record) const;

  // The index record that starts at `offset`; nullopt when it does not fit
  // in the file.
  std::optional<IndexRecord> record_at(std::uint64_t offset) const;
  // The entry with that record number (0 .. record_count() - 1), through the
  // offset table; nullopt when it is not in the file.
  std::optional<IndexRecord> record(std::uint32_t record) const;
  // The index record a leaf value names under the header's index mode
  // (mode 1: an absolute offset; mode 2: a record number); nullopt for an
  // unknown mode or a value that names no record.
  std::optional<IndexRecord> leaf_record(std::uint32_t leaf_value) const;

 private:
  void read_layout();

  std::unique_ptr<MappedBytes> storage_;  // null for a view over caller's bytes
  std::string path_;                      // the path it was opened from
  std::string_view bytes_;
  KeyIndexHeader header_;
  std::uint32_t node_count_ = 0;
  std::uint32_t offset_entries_ = 0;
};

struct KeyIndexView::OpenResult {
  std::optional<KeyIndexView> view;  // set on success
  OpenError error;                   // meaningful when view is empty
  explicit operator bool() const { return view.has_value(); }
};

// Finding entries by key digits, the way the phone does.
//
// Exact search follows the digits from the root, one slot per digit, then
// slot 0 of the node reached; a leaf met on the way is the one candidate and
// counts only if its own digit string matches. The entries come in the order
// the phone lists them: a single leaf, or the collision chain slot by slot
// (which is record order).
//
// Prefix search lists every entry whose digit string begins with the digits,
// depth-first in slot order: at each trie node first its slot 0 (the entries
// whose digits end there, in chain order), then slots 1 to 8. So the entries
// come sorted by digit string, the shorter before the longer, and entries
// with the same digit string in record order.
struct Candidates {
  std::vector<IndexRecord> entries;
  // True when a prefix search stopped at its limit with entries left.
  bool more = false;
  // Every entry the search matched, those past the limit too when the
  // search was asked to count them all (else only up to the limit, and 1
  // more when `more`).
  std::uint64_t total = 0;
  // Damage met on the way (a link that is not followable, a leaf naming no
  // record); the search goes on where it can.
  std::vector<Problem> damage;
};

// `digits` are key digits 1..8 (not the phone keys '2'..'9'; see
// digits_from_keys() in folding.h).
Candidates find_exact(const KeyIndexView& view, std::string_view digits);
// At most `limit` entries (a short prefix of a large dictionary reaches
// millions).
// With `count_all` the walk goes on past the limit and counts what it finds
// in `total`, reading the node table only (and the titles of leaves that
// stand above the prefix's end).
Candidates find_prefix(const KeyIndexView& view, std::string_view digits,
                       std::size_t limit = SIZE_MAX, bool count_all = false);

}  // namespace xv::format
