#include "linepack/block_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/platform/file_info.h"
#include "common/platform/thread.h"

namespace xv::linepack {

BlockReader::BlockReader(std::FILE* in, std::string name, std::size_t block_size,
                         std::size_t headroom, std::size_t padding)
    : in_(in), name_(std::move(name)), block_size_(block_size), headroom_(headroom) {
  for (std::size_t i = 0; i < kBlocks; ++i) ring_[i].buffer.resize(headroom + block_size + padding);
  if (const auto info = platform::file_info(in);
      info && info->kind == platform::FileKind::regular) {
    // Without a thread to be had, the blocks are read in next().
    thread_ = platform::start_thread("linepack-read",
                                     [this](std::stop_token stop) { run(std::move(stop)); });
  }
}

BlockReader::~BlockReader() {
  if (thread_.joinable()) {
    thread_.request_stop();  // stops the ring
    thread_.join();
  }
}

BlockReader::Block& BlockReader::next() {
  if (!thread_.joinable()) {
    Block& block = ring_[next_];
    next_ = (next_ + 1) % kBlocks;
    read_into(block);
    index(block);
    return block;
  }
  Block& block = *ring_.take();  // never null: the thread reads up to the last block
  if (!index_if_unclaimed(block)) block.indexed.wait(false, std::memory_order_acquire);
  return block;
}

void BlockReader::release() {
  if (thread_.joinable()) ring_.give_back();
}

bool BlockReader::index_if_unclaimed(Block& block) {
  if (block.claimed.exchange(true, std::memory_order_acq_rel)) return false;
  index(block);
  if (block.last) end_of_text_.store(true, std::memory_order_relaxed);
  block.indexed.store(true, std::memory_order_release);
  block.indexed.notify_one();
  return true;
}

void BlockReader::run(std::stop_token stop) {
  const auto stop_ring = ring_.stop_on(std::move(stop));
  std::uint64_t read = 0;     // blocks read and handed to the ring
  std::uint64_t checked = 0;  // blocks before this one are indexed, or taken on by the caller
  bool read_all = false;      // the last block is read
  for (;;) {
    // Reading ahead comes first: the caller indexes what it reaches first.
    if (!read_all && !end_of_text_.load(std::memory_order_relaxed)) {
      if (Block* const block = ring_.try_acquire()) {
        block->claimed.store(false, std::memory_order_relaxed);
        block->indexed.store(false, std::memory_order_relaxed);
        read_into(*block);
        read_all = block->last;
        ring_.publish();
        ++read;
        continue;
      }
    }
    // No room to read into: index the oldest block read that nobody has
    // taken on. The last kBlocks blocks read are the ones in the ring.
    bool indexed = false;
    for (checked = std::max(checked, read > kBlocks ? read - kBlocks : 0);
         checked < read && !indexed; ++checked) {
      indexed = index_if_unclaimed(ring_[checked % kBlocks]);
    }
    if (indexed) continue;
    if (read_all || end_of_text_.load(std::memory_order_relaxed)) return;
    if (!ring_.wait_for_room()) return;  // stopped
  }
}

void BlockReader::read_into(Block& block) {
  char* const bytes = block.buffer.data() + headroom_;
  errno = 0;
  block.size = std::fread(bytes, 1, block_size_, in_);
  block.error = {};
  if (std::ferror(in_)) {
    block.error = Status::from_errno("cannot read", name_);
    block.size = 0;
  }
  // The scan reads whole chunks: what lies behind the bytes read is never
  // used, but is kept defined.
  std::memset(bytes + block.size, 0, kScanChunk);
  block.last = !block.error.ok() || block.size < block_size_;
}

void BlockReader::index(Block& block) {
  index_block(block.buffer.data() + headroom_, block.size, scan_, block.index);
  if (block.index.end_of_text) block.last = true;
}

}  // namespace xv::linepack
