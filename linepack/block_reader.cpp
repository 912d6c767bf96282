#include "block_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace xv::linepack {

BlockReader::BlockReader(std::FILE* in, std::size_t block_size, std::size_t headroom,
                         std::size_t padding)
    : in_(in), block_size_(block_size), headroom_(headroom) {
  for (Block& block : blocks_) block.buffer.resize(headroom + block_size + padding);
  struct stat status {};
  const int fd = ::fileno(in);
  if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      // No thread to be had: the blocks are read in next().
    }
  }
}

BlockReader::~BlockReader() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

BlockReader::Block& BlockReader::next() {
  if (!thread_.joinable()) {
    Block& block = blocks_[(oldest_ + held_) % kBlocks];
    read_into(block);
    index(block);
    ++held_;
    return block;
  }
  std::unique_lock lock(mutex_);
  const std::size_t slot = (oldest_ + held_) % kBlocks;
  Block& block = blocks_[slot];
  changed_.wait(lock, [this] { return ready_ > 0; });
  if (indexing_[slot]) {
    changed_.wait(lock, [this, slot] { return indexed_[slot]; });
  } else if (!indexed_[slot]) {
    // Rather than wait for the thread to get to it.
    indexing_[slot] = true;
    lock.unlock();
    index(block);
    lock.lock();
    indexed_[slot] = true;
    if (block.last) read_all_ = true;
  }
  --ready_;
  ++held_;
  return block;
}

void BlockReader::release() {
  if (!thread_.joinable()) {
    oldest_ = (oldest_ + 1) % kBlocks;
    --held_;
    return;
  }
  {
    std::lock_guard lock(mutex_);
    oldest_ = (oldest_ + 1) % kBlocks;
    --held_;
  }
  changed_.notify_all();
}

BlockReader::Block* BlockReader::block_to_index() {
  for (std::size_t i = 0; i < ready_; ++i) {
    const std::size_t slot = (oldest_ + held_ + i) % kBlocks;
    if (!indexed_[slot] && !indexing_[slot]) return &blocks_[slot];
  }
  return nullptr;
}

void BlockReader::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Reading ahead comes first: the caller indexes what it reaches first.
    const auto can_read = [this] { return !read_all_ && held_ + ready_ < kBlocks; };
    if (read_all_ && block_to_index() == nullptr) return;
    changed_.wait(lock, [&] { return stopping_ || can_read() || block_to_index() != nullptr; });
    if (stopping_) return;
    if (can_read()) {
      const std::size_t slot = (oldest_ + held_ + ready_) % kBlocks;
      indexing_[slot] = indexed_[slot] = false;
      lock.unlock();
      read_into(blocks_[slot]);
      lock.lock();
      ++ready_;
      if (blocks_[slot].last) read_all_ = true;
    } else {
      Block* const block = block_to_index();
      const auto slot = static_cast<std::size_t>(block - blocks_.data());
      indexing_[slot] = true;
      lock.unlock();
      index(*block);
      lock.lock();
      indexed_[slot] = true;
      if (block->last) read_all_ = true;  // a 0x1A: nothing more to read
    }
    changed_.notify_all();
  }
}

void BlockReader::read_into(Block& block) {
  char* const bytes = block.buffer.data() + headroom_;
  errno = 0;
  block.size = std::fread(bytes, 1, block_size_, in_);
  block.error_number = 0;
  if (std::ferror(in_)) {
    block.error_number = errno != 0 ? errno : EIO;
    block.size = 0;
  }
  // The scan reads whole chunks: what lies behind the bytes read is never
  // used, but is kept defined.
  std::memset(bytes + block.size, 0, kScanChunk);
  block.last = block.error_number != 0 || block.size < block_size_;
}

void BlockReader::index(Block& block) {
  index_block(block.buffer.data() + headroom_, block.size, scan_, block.index);
  if (block.index.end_of_text) block.last = true;
}

}  // namespace xv::linepack
