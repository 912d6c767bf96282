// Reads a text stream in large blocks ahead of their use, and finds their
// line ends (line_index.h), with a thread of its own.
//
// While the caller works through one block, the thread reads the next ones:
// the kernel copying the bytes out of the page cache costs about as much as
// the caller's work on the lines, and now runs on another core. The blocks
// go from the thread to the caller through a ring of a few of them
// (buffer_ring.h), in the order of the stream, each with what the read
// reported. The line ends of a block are found by whichever side gets to it
// first: the thread when it has read as far ahead as it may, the caller when
// it would otherwise wait for the thread (a flag in the block, taken by one
// side only, says who). So the work is shared out however fast each side
// turns out to be.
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

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "common/buffer_ring.h"
#include "common/platform/aligned_buffer.h"
#include "common/status.h"
#include "linepack/byte_scan.h"
#include "linepack/line_index.h"

namespace xv::linepack {

class BlockReader {
 public:
  struct Block {
    platform::AlignedBuffer buffer;  // headroom, then the bytes read, then padding
    std::size_t size = 0;            // bytes read, at buffer.data() + headroom
    BlockIndex index;                // their line ends; index.size is where a 0x1A cut them
    bool last = false;  // the stream ended (at its end, a 0x1A, or an error) with this block
    Status error;       // the read failed: "cannot read <name>: ..." (size is then 0)
    // With a reading thread: one side has taken the indexing on, and it is done.
    std::atomic<bool> claimed{false};
    std::atomic<bool> indexed{false};
  };

  // `name`: the stream's name, for the message of a failed read.
  BlockReader(std::FILE* in, std::string name, std::size_t block_size, std::size_t headroom,
              std::size_t padding);
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;
  // Stops the thread after the read or indexing under way.
  ~BlockReader();

  std::size_t headroom() const { return headroom_; }
  const std::string& name() const { return name_; }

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

  void run(std::stop_token stop);
  // Reads the next block of the stream into `block`, without indexing it.
  void read_into(Block& block);
  // Indexes a block that is read; sets `last` at a 0x1A.
  void index(Block& block);
  // Indexes `block` unless the other side has taken it on; true if this
  // side did.
  bool index_if_unclaimed(Block& block);

  std::FILE* in_;
  std::string name_;
  std::size_t block_size_;
  std::size_t headroom_;
  ChunkScanner scan_ = best_chunk_scanner();
  BufferRing<Block, kBlocks> ring_;
  std::size_t next_ = 0;                  // without a thread: the block next() reads into
  std::atomic<bool> end_of_text_{false};  // a 0x1A was found: nothing more to read
  std::jthread thread_;                   // not started: blocks are read in next()
};

}  // namespace xv::linepack
