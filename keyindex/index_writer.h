// Writes a key index file (.xv2); the layout is in format/key_index.h and
// docs/xv2-format.md.
//
// Records are streamed: stage_record() appends each record, in its index
// record form, to a staging file as soon as it is read and remembers where it
// starts; write_index() then writes the node table, the offset table and the
// record area (a copy of the staging file) behind the header, and the caller
// writes the header last, at offset 0. The output is written by its
// descriptor only: the tables by this thread, the record area by another
// (platform/file_copy.h) at the same time.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/platform/file_copy.h"
#include "common/platform/writable_file.h"
#include "common/status.h"
#include "format/key_index.h"
#include "keyindex/chunked_vector.h"
#include "keyindex/sorted_trie.h"

namespace xv::keyindex {

class IndexWriter {
 public:
  // `staging` is an empty stream opened for reading and writing; its name
  // appears in error messages. The writer gathers the staged records in a
  // block of its own, so the stream needs no buffer.
  IndexWriter(std::FILE* staging, std::string staging_name)
      : staging_(staging), staging_name_(std::move(staging_name)) {}

  // Appends the index record of `record`: title (at most 255 bytes), record
  // number, text (at most 65,535 bytes). The records reach the stream in
  // blocks; a write error shows at the block's write.
  Status stage_record(std::string_view title, std::string_view text, std::uint32_t record);
  // The same for a record that needs no cut, checked while it is copied:
  // returns false, staging nothing, when a field holds a NUL byte or is
  // over its limit, or the records would pass 4 GiB (stage_record() then
  // says what to do). Its fields may be read up to 15 bytes beyond their
  // end within the same page. `status` is a failed block write.
  bool stage_whole_record(std::string_view title, std::string_view text, std::uint32_t record,
                          Status& status);

  // Whether the disk write of the record area is started while it is copied
  // (for an output that is synced at the end; the default).
  void set_start_writeback(bool start) { start_writeback_ = start; }

  std::uint32_t record_count() const { return static_cast<std::uint32_t>(offsets_.size()); }
  // Bytes of index records staged so far.
  std::uint64_t staged_bytes() const { return staged_; }

  // Called with the bytes written to the staging stream so far after each
  // block reaches it (on the staging thread), so that another thread can
  // copy what is there already.
  void set_block_written(std::function<void(std::uint64_t written)> listener) {
    block_written_ = std::move(listener);
  }
  // Writes the last block of staged records; staged_bytes() are then all in
  // the staging stream.
  Status finish_staging();

  // Writes everything from offset 76 of `out` (the record area copied from
  // the staging stream on a thread of its own) and fills the index mode,
  // record count and section offsets of `header` (made by
  // format::make_header()). Fails, writing nothing useful, when the trie or
  // the records do not fit the format's 24-bit slots or 32-bit offsets.
  // The same as start_record_area() and finish_index() one after the other.
  Status write_index(const SortedTrie& trie, platform::DescriptorFile& out,
                     format::KeyIndexHeader& header);

  // The first half of write_index(), as soon as the trie's node count is
  // known: places the sections (place()), writes the last staged block and
  // starts copying the staged records into the record area on a thread of
  // its own.
  Status start_record_area(std::uint64_t nodes, platform::DescriptorFile& out,
                           format::KeyIndexHeader& header);
  // The second half: writes the node and offset tables and waits for the
  // copy.
  Status finish_index(const SortedTrie& trie, platform::DescriptorFile& out,
                      const format::KeyIndexHeader& header);

  // The checks and header fields of write_index() for a trie of `nodes`
  // nodes over the records staged: fills the index mode, record count and
  // section offsets of `header`, or fails as write_index() does.
  Status place(std::uint64_t nodes, format::KeyIndexHeader& header) const;

  // The tables of write_index(), for a caller that copies the record area
  // itself: the node table in the file's
  // index mode (leaf values are record offsets in mode 1), then the offset
  // table, from offset 76 of `out`.
  Status write_tables(const SortedTrie& trie, platform::DescriptorFile& out,
                      const format::KeyIndexHeader& header);

  // How the record area is copied from the staging file (by default the
  // kernel's copy, or by hand where the kernel cannot); tests run both.
  void set_range_copy(platform::RangeCopy copy) { range_copy_ = copy; }

 private:
  // The offset table, at the output's position.
  Status write_offsets(platform::DescriptorFile& out, std::uint32_t base);
  std::uint32_t leaf(std::uint32_t mode, std::uint32_t base, Slot s) const {
    const std::uint32_t record = slot_index(s);
    return format::leaf_value(mode == format::kModeOffsets ? offsets_[record] + base : record);
  }
  // Writes the gathered index records to the staging stream; the failure
  // carries the errno of that write.
  Status flush_staged();

  static constexpr std::size_t kStageBlock = std::size_t{256} << 10;
  static constexpr std::size_t kSlack = 16;  // stage_whole_record() writes beyond a field

  std::FILE* staging_;
  std::string staging_name_;
  bool start_writeback_ = true;
  platform::RangeCopy range_copy_ = platform::copy_file;
  std::function<void(std::uint64_t)> block_written_;
  std::jthread copier_;  // copying the record area (start_record_area())
  Status copied_;
  std::uint64_t staged_ = 0;                // bytes staged so far
  std::unique_ptr<unsigned char[]> block_;  // index records not yet written
  std::size_t block_used_ = 0;
  // Staging offset of each record: read in order only, so small blocks
  // without huge pages.
  ChunkedVector<std::uint32_t, 16384> offsets_;
};

}  // namespace xv::keyindex
