// Reads a text stream in large blocks ahead of their use, and finds their
// line ends (line_index.h), with a thread of its own.
//
// While the caller works through one block, the thread reads the next ones:
// the kernel copying the bytes out of the page cache costs about as much as
// the caller's work on the lines, and now runs on another core. The line
// ends of a block are found by whichever side gets to it first: the thread
// when it has read as far ahead as it may, the caller when it would
// otherwise wait for the thread. So the work is shared out however fast
// each side turns out to be. Blocks come out in the order of the stream,
// each with what the read reported and its index.
//
// Only a regular file is read ahead: a pipe or a terminal may block a read
// for as long as its writer likes, and the caller could not stop the thread
// then. Anything else, and every stream when no thread can be started, is
// read and indexed when the caller asks for the next block.
//
// Each block has room in front of its bytes (`headroom`), where the caller
// may put bytes it carries over from the block before, and `padding` bytes
// (at least kScanChunk) behind them.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/aligned_buffer.h"
#include "byte_scan.h"
#include "line_index.h"

namespace xv::linepack {

class BlockReader {
 public:
  struct Block {
    platform::AlignedBuffer buffer;    // headroom, then the bytes read, then padding
    std::size_t size = 0;  // bytes read, at buffer.data() + headroom
    BlockIndex index;      // their line ends; index.size is where a 0x1A cut them
    bool last = false;     // the stream ended (at its end, a 0x1A, or an error) with this block
    int error_number = 0;  // the read failed: its errno (size is then 0)
  };

  BlockReader(std::FILE* in, std::size_t block_size, std::size_t headroom, std::size_t padding);
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;
  // Stops the thread after the read under way.
  ~BlockReader();

  std::size_t headroom() const { return headroom_; }

  // Whether a thread of its own reads ahead (a regular file, when a thread
  // could be started).
  bool reads_ahead() const { return thread_.joinable(); }

  // Waits for the next block (reading or indexing it when that is still to
  // do) and hands it over; the caller gives it back with release() (blocks
  // are given back in the order they were handed over) and may hold two at
  // a time. After a block that is `last`, it must not be called again.
  Block& next();
  void release();

 private:
  // One more than the two the caller may hold, so one is always being read.
  static constexpr std::size_t kBlocks = 3;

  void run();
  // Reads the next block of the stream into `block`, without indexing it.
  void read_into(Block& block);
  // Indexes a block that is read; sets `last` at a 0x1A.
  void index(Block& block);
  // The first block read and not handed over that nobody indexes yet, or
  // null; under mutex_.
  Block* block_to_index();

  std::FILE* in_;
  std::size_t block_size_;
  std::size_t headroom_;
  ChunkScanner scan_ = best_chunk_scanner();
  std::array<Block, kBlocks> blocks_;
  // Shared with the thread, under mutex_:
  std::size_t oldest_ = 0;  // the oldest block handed over or waiting to be
  std::size_t held_ = 0;    // blocks handed over and not given back
  std::size_t ready_ = 0;   // blocks read and not handed over
  std::array<bool, kBlocks> indexing_{};  // someone is indexing this block
  std::array<bool, kBlocks> indexed_{};   // its index is done
  bool read_all_ = false;  // nothing more to read: the last block is read, or a 0x1A found
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;  // not started: blocks are read in next()
};

}  // namespace xv::linepack
