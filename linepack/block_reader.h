// Reads a text stream in large blocks ahead of their use, and finds their
// line ends, from a thread of its own.
//
// While the caller works through one block, the thread reads the next ones
// and indexes their lines (line_index.h): the kernel copying the bytes out
// of the page cache and the scan for line ends cost about as much as the
// caller's work on the lines, and now run on another core. Blocks come out
// in the order of the stream, each with what the read reported; a 0x1A
// ends the stream, and nothing behind its block is read.
//
// Only a regular file is read ahead: a pipe or a terminal may block a read
// for as long as its writer likes, and the caller could not stop the thread
// then. Anything else, and every stream when no thread can be started, is
// read when the caller asks for the next block, into the same blocks.
//
// Each block has room in front of its bytes (`headroom`), where the caller
// may put bytes it carries over from the block before, and `padding` bytes
// behind them.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <thread>

#include "block_buffer.h"
#include "byte_scan.h"
#include "line_index.h"

namespace xv::linepack {

class BlockReader {
 public:
  struct Block {
    BlockBuffer buffer;    // headroom, then the bytes read, then padding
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

  // Waits for the next block and hands it over; the caller gives it back
  // with release() (blocks are given back in the order they were handed
  // over) and may hold two at a time. After a block that is `last`, it must
  // not be called again.
  Block& next();
  void release();

 private:
  // One more than the two the caller may hold, so one is always being read.
  static constexpr std::size_t kBlocks = 3;

  void run();
  // Reads the next block of the stream into `block` and indexes it.
  void read_into(Block& block);

  std::FILE* in_;
  std::size_t block_size_;
  std::size_t headroom_;
  std::size_t padding_;
  ChunkScanner scan_ = best_chunk_scanner();
  std::array<Block, kBlocks> blocks_;
  // Shared with the thread, under mutex_:
  std::size_t oldest_ = 0;  // the oldest block handed over or waiting to be
  std::size_t held_ = 0;    // blocks handed over and not given back
  std::size_t ready_ = 0;   // blocks read and not handed over
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;  // not started: blocks are read in next()
};

}  // namespace xv::linepack
