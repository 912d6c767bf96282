// The packed records of an export, gathered into large blocks that a thread
// of its own writes while the next block is filled: the write system calls
// (the kernel copying the bytes into the page cache) then cost the caller
// nothing. Blocks are written whole and in order, and nothing else writes
// to the file meanwhile, so the file gets the same bytes as writing each
// record in turn. For a regular file the disk write of every block is
// started as soon as it is written, so that the sync that commits the file
// finds little left to do.
//
// Where no thread can be had, the caller writes each block itself. A failed
// write stops the writing; the caller learns of it at its next call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "common/buffer_ring.h"
#include "common/platform/writable_file.h"
#include "common/status.h"

namespace xv::sources {

class RecordOutput {
 public:
  explicit RecordOutput(platform::DescriptorFile& out);
  RecordOutput(const RecordOutput&) = delete;
  RecordOutput& operator=(const RecordOutput&) = delete;
  // Stops the thread after the write under way; blocks still queued are dropped.
  ~RecordOutput();

  // Adds the packed record of `title` and `text`; false once a write has failed.
  bool add(std::string_view title, std::string_view text);

  // Writes everything added and waits for it; false when a write failed.
  bool finish();

  // The failed write, once a call has returned false.
  const Status& status() const { return status_; }

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;
  static constexpr std::size_t kBlocks = 3;
  struct Block {
    std::string bytes;     // grown to at least kBlockSize on first use
    std::size_t size = 0;  // bytes filled
  };

  bool submit();
  void run();
  Status write_out(const Block& block);

  platform::DescriptorFile& out_;
  bool start_writeback_ = false;
  std::uint64_t position_ = 0;  // bytes written (by the thread, or the caller without one)
  std::uint64_t started_ = 0;   // bytes whose disk write has been started
  BufferRing<Block, kBlocks> ring_;
  Block own_;                 // the caller's block when there is no thread
  Block* current_ = nullptr;  // being filled
  Status status_;
  std::jthread thread_;  // last: joined before the ring goes
};

}  // namespace xv::sources
