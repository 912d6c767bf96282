// Writes a key index file (.xv2); the layout is in format/key_index.h and
// docs/xv2-format.md.
//
// Records are streamed: stage_record() appends each record, in its index
// record form, to a staging file as soon as it is read and remembers where it
// starts. Once the trie's size is known, start_copy() copies the staging file
// into the record area on a thread of its own, following the staging if it
// is still going on; finish_index() writes the node table and the offset
// table in front of it, and the caller writes the header last, at offset 0.
// The output is written by its descriptor only, each part at its own
// offsets (platform/file_copy.h).
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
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
  ~IndexWriter() { stop_copy(); }
  IndexWriter(const IndexWriter&) = delete;
  IndexWriter& operator=(const IndexWriter&) = delete;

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

  // Writes the last block of staged records and ends the staging:
  // staged_bytes() are then all in the staging stream, and a copy started
  // with start_copy() copies what is left of them and ends.
  Status finish_staging();

  // Starts copying the staging stream into the record area of `out`, a key
  // index file of `nodes` nodes and `records` records, on a thread of its
  // own: what is staged already at once, then the blocks as they are
  // written, until finish_staging(). So the record area is copied while the
  // records are still being staged. Nothing is copied when such a file
  // cannot be (place() says why); where no thread can be had,
  // finish_index() makes the copy.
  void start_copy(platform::DescriptorFile& out, std::uint64_t nodes, std::uint64_t records);
  // Ends a copy where it stands and waits for it (after a failure).
  void stop_copy();

  // The checks and header fields of a key index file of a trie of `nodes`
  // nodes over the records staged: fills the index mode, record count and
  // section offsets of `header` (made by format::make_header()), or fails
  // when the trie or the records do not fit the format's 24-bit slots or
  // 32-bit offsets.
  Status place(std::uint64_t nodes, format::KeyIndexHeader& header) const;

  // Writes the node table (leaf values are record offsets in index mode 1)
  // and the offset table from offset 76 of `out`, gives back the trie's
  // nodes and waits for the record area's copy (start_copy()). The tables'
  // failure, or the copy's: "cannot read" the staging file, "cannot write"
  // the output.
  Status finish_index(SortedTrie& trie, platform::DescriptorFile& out,
                      const format::KeyIndexHeader& header);

  // All of it once the records are staged: place(), finish_staging(),
  // start_copy() at the place found, finish_index(). The caller writes the
  // header last, at offset 0.
  Status write_index(SortedTrie& trie, platform::DescriptorFile& out,
                     format::KeyIndexHeader& header);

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
  // Room for `size` bytes of index records in the block, which is written
  // to the staging stream first when it is full; null when that write fails
  // (`status` says why).
  unsigned char* block_room(std::size_t size, Status& status);
  // The record of `size` bytes just encoded at block_room() is staged.
  void keep_staged(std::size_t size);
  // Writes the gathered index records to the staging stream; the failure
  // carries the errno of that write.
  Status flush_staged();
  Status write_tables(const SortedTrie& trie, platform::DescriptorFile& out,
                      const format::KeyIndexHeader& header);
  // Tells a copy how far the staging stream is written, and whether it ends.
  void staged_to_copy(bool ended);
  // The copy's loop (on its thread, or in finish_index()).
  Status copy_record_area();

  static constexpr std::size_t kStageBlock = std::size_t{256} << 10;
  static constexpr std::size_t kSlack = 16;  // stage_whole_record() writes beyond a field
  // The copy goes on when this much more is written, or the staging ends.
  static constexpr std::uint64_t kCopyStep = std::uint64_t{8} << 20;

  std::FILE* staging_;
  std::string staging_name_;
  bool start_writeback_ = true;
  platform::RangeCopy range_copy_ = platform::copy_file;
  // The record area's copy (start_copy()): where it goes, how far the
  // staging stream is written and whether it ends, handed over under the
  // mutex from the staging thread to the copy thread.
  platform::DescriptorFile* copy_out_ = nullptr;
  std::uint64_t copy_base_ = 0;
  std::uint64_t copied_ = 0;
  std::mutex copy_mutex_;
  std::condition_variable copy_wake_;
  std::uint64_t written_ = 0;
  bool staging_ended_ = false;
  bool copy_stopped_ = false;
  std::jthread copier_;
  Status copy_status_;
  std::uint64_t staged_ = 0;                // bytes staged so far
  std::unique_ptr<unsigned char[]> block_;  // index records not yet written
  std::size_t block_used_ = 0;
  // Staging offset of each record: read in order only, so small blocks
  // without huge pages.
  ChunkedVector<std::uint32_t, 16384> offsets_;
};

}  // namespace xv::keyindex
