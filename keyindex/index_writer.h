// Writes a key index file (.xv2); the layout is in format/key_index.h and
// docs/xv2-format.md.
//
// Records are streamed: stage_record() appends each record, in its index
// record form, to a staging file as soon as it is read and remembers where it
// starts; write_index() then writes the node table, the offset table and the
// record area (a copy of the staging file) behind the header, and the caller
// writes the header last, at offset 0.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "chunked_vector.h"
#include "format/key_index.h"
#include "key_trie.h"
#include "status.h"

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

  // Whether the disk write of the record area is started while it is copied
  // (for an output that is synced at the end; the default).
  void set_start_writeback(bool start) { start_writeback_ = start; }

  std::uint32_t record_count() const { return static_cast<std::uint32_t>(offsets_.size()); }

  // Writes everything from offset 76 of `out` and fills the index mode,
  // record count and section offsets of `header` (made by
  // format::make_header()). Releases the trie's nodes as they are
  // written. Fails, writing nothing useful, when the trie or the records do
  // not fit the format's 24-bit slots or 32-bit offsets.
  Status write_index(KeyTrie& trie, std::FILE* out, const std::string& out_name,
                     format::KeyIndexHeader& header);

 private:
  bool write_nodes(KeyTrie& trie, std::FILE* out, std::uint32_t mode, std::uint32_t base);
  bool write_offsets(std::FILE* out, std::uint32_t base);
  enum class CopyResult {
    not_done,     // not possible by file descriptors: copy by the streams
    copied,
    read_error,   // reading the staging file failed
    write_error,  // writing the output failed
  };
  // Copies the staging file into the output at out_start by file
  // descriptors, leaving both streams' positions alone.
  struct RecordCopy {
    int in_fd;
    int out_fd;
    std::uint64_t out_start;
    std::uint64_t length;
    bool writeback;  // start the disk write of each copied chunk
    CopyResult result = CopyResult::not_done;
    int error_number = 0;  // errno of a failure

    void run();
  };
  // Copies the staging file to the output stream at its position.
  CopyResult copy_records_by_stream(std::FILE* out);
  // Writes the gathered index records to the staging stream.
  bool flush_staged();

  static constexpr std::size_t kStageBlock = std::size_t{256} << 10;

  std::FILE* staging_;
  std::string staging_name_;
  bool start_writeback_ = true;
  std::uint64_t staged_ = 0;                // bytes staged so far
  std::unique_ptr<unsigned char[]> block_;  // index records not yet written
  std::size_t block_used_ = 0;
  // Staging offset of each record: read in order only, so small blocks
  // without huge pages.
  ChunkedVector<std::uint32_t, 16384> offsets_;
};

}  // namespace xv::keyindex
