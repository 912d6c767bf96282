// Writes a stream's output in large blocks from a thread of its own.
//
// The caller fills one block while the thread writes the ones filled before,
// so the write system calls - the kernel copying the bytes into the page
// cache, which costs about as much as building them - run on another core.
// Blocks are written in the order they were handed over, whole, and nothing
// else touches the stream meanwhile, so the output is the same bytes as
// writing each block in turn.
//
// A regular file or a pipe is written with write(2) on its descriptor, with
// no stdio buffer in between, from the thread; anything else (a device, a
// memory stream) through the stdio stream, by the caller. When the thread
// would have no core of its own, the caller can ask for none: the blocks
// are then written by the caller, with write(2) all the same. A failed write
// stops the thread; the caller learns of it at its next call, with the errno
// of the failed write.
//
// On request, for a regular file, the disk write of every block written is
// started at once and the file is synced in the background as it grows, so
// that the fsync that commits it finds little left (writeback.h).
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "block_buffer.h"
#include "writeback.h"

namespace xv::linepack {

class BlockWriter {
 public:
  // `block_size`: the caller's target size of a block;
  // `sync_every`: 0, or the bytes between background syncs;
  // `threaded`: false to write every block in the caller.
  BlockWriter(std::FILE* out, std::size_t block_size, std::uint64_t sync_every, bool threaded = true);
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;
  // Stops the thread after the write under way; blocks still queued are dropped.
  ~BlockWriter();

  // The block the caller fills; it may grow it.
  BlockBuffer& block() { return blocks_[current_]; }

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

  // The errno of the failed write or sync, once a call has returned false.
  int error_number() const { return error_number_; }

 private:
  static constexpr std::size_t kBlocks = 3;
  // Bytes a block has beyond the caller's target size, so that the last
  // record, which crosses it, rarely makes the block grow.
  static constexpr std::size_t kSpare = 4096;

  void run();
  // Writes bytes to the output; 0, or the errno of the failure.
  int write_out(const char* bytes, std::size_t size);
  // Stops and joins the thread; with `abandon`, without writing what is queued.
  void stop(bool abandon);

  std::FILE* out_;
  std::size_t block_size_;
  int fd_ = -1;              // the output's descriptor, when it is written with write(2)
  bool threadless_ = false;  // blocks are written by the caller (on request, stdio, or no thread to be had)
  bool stopped_ = false;     // the thread is gone and the stream's position refreshed

  std::array<BlockBuffer, kBlocks> blocks_;
  std::array<std::size_t, kBlocks> sizes_{};  // bytes to write of each queued block
  std::size_t current_ = 0;                    // the block the caller fills
  // Shared with the thread, under mutex_:
  std::size_t oldest_ = 0;  // the next block to write
  std::size_t queued_ = 0;  // blocks handed over and not yet written
  bool stopping_ = false;   // write what is queued, then end
  bool abandon_ = false;    // end without writing what is queued
  int error_number_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;

  // Syncing a regular file as it grows (used by the thread only, or by the
  // caller when there is no thread).
  std::optional<BackgroundSync> sync_;
  std::uint64_t position_ = 0;  // file offset behind the last byte written
  std::uint64_t started_ = 0;   // the disk write is started for the file up to here
  std::uint64_t page_ = 4096;
};

}  // namespace xv::linepack
