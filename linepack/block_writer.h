// Writes a stream's output in large blocks from a thread of its own.
//
// The caller fills one block while the thread writes the ones filled before,
// so the write system calls - the kernel copying the bytes into the page
// cache, which costs about as much as building them - run on another core.
// Blocks are written in the order they were handed over, whole, and nothing
// else writes to the file meanwhile, so the output is the same bytes as
// writing each block in turn. The blocks go from the caller to the thread
// through a ring of a few of them (buffer_ring.h).
//
// A regular file or a pipe is written from the thread; anything else (a
// device, a memory stream) by the caller. When the thread would have no core
// of its own, the caller can ask for none: the blocks are then written by the
// caller all the same. A failed write stops the thread; the caller learns of
// it at its next call, and status() says why, with the errno of the failed write.
//
// On request, for a regular file, the disk write of what is written is
// started at once (a MiB at a time) and the file is synced in the background
// as it grows, so that the fsync that commits it finds little left
// (writeback.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <thread>

#include "common/buffer_ring.h"
#include "common/platform/aligned_buffer.h"
#include "common/platform/writable_file.h"
#include "common/platform/writeback.h"
#include "common/status.h"

namespace xv::linepack {

class BlockWriter {
 public:
  // `block_size`: the caller's target size of a block;
  // `sync_every`: 0, or the bytes between background syncs;
  // `threaded`: false to write every block in the caller.
  BlockWriter(platform::WritableFile& out, std::size_t block_size, std::uint64_t sync_every,
              bool threaded = true);
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;
  // Stops the thread after the write under way; blocks still queued are dropped.
  ~BlockWriter();

  // The block the caller fills; it may grow it.
  platform::AlignedBuffer& block() { return current_->bytes; }

  // Queues the first `size` bytes of block() for writing and makes another
  // block current, waiting while every other block is still queued (or,
  // without a thread, writes them at once and keeps the block). False once
  // a write has failed.
  bool submit(std::size_t size);

  // Writes the first `size` bytes of block() after everything queued, and
  // waits until all of it is written and any background sync is done.
  bool finish(std::size_t size);

  // Waits until the blocks queued so far are written; false when a write failed.
  bool drain();

  // The failed write or sync, once a call has returned false.
  const Status& status() const { return status_; }

 private:
  static constexpr std::size_t kBlocks = 3;
  // Bytes a block has beyond the caller's target size, so that the last
  // record, which crosses it, rarely makes the block grow.
  static constexpr std::size_t kSpare = 4096;

  struct Block {
    platform::AlignedBuffer bytes;
    std::size_t size = 0;  // bytes to write, once queued
  };

  // The thread: writes the queued blocks in order until the ring ends.
  void run(std::stop_token stop);
  // Writes bytes to the output.
  Status write_out(const char* bytes, std::size_t size);

  platform::WritableFile& out_;
  std::size_t block_size_;
  int fd_ = -1;  // the output's descriptor, for writeback and syncs
  bool threadless_ =
      false;  // blocks are written by the caller (on request, or no thread to be had)

  BufferRing<Block, kBlocks> ring_;
  Block* current_ = nullptr;  // the block the caller fills
  // Set by the thread before it stops the ring, read by the caller after
  // the ring said so (or without a thread, the caller's own).
  Status status_;

  // Syncing a regular file as it grows (used by the thread only, or by the
  // caller when there is no thread).
  std::optional<BackgroundSync> sync_;
  std::uint64_t position_ = 0;  // file offset behind the last byte written
  std::uint64_t started_ = 0;   // the disk write is started for the file up to here
  // The disk write is started this many bytes at a time (whatever the block
  // size): fewer, larger writes for the disk; the last ones are the sync's.
  static constexpr std::uint64_t kWritebackStep = std::uint64_t{1} << 20;
  std::uint64_t page_ = 4096;

  std::jthread thread_;  // last: it uses everything above
};

}  // namespace xv::linepack
