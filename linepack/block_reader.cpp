#include "block_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace xv::linepack {

BlockReader::BlockReader(std::FILE* in, std::size_t block_size, std::size_t headroom,
                         std::size_t padding)
    : in_(in), block_size_(block_size), headroom_(headroom), padding_(padding) {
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
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) {
    Block& block = blocks_[(oldest_ + held_) % kBlocks];
    read_into(block);
    ++held_;
    return block;
  }
  changed_.wait(lock, [this] { return ready_ > 0; });
  Block& block = blocks_[(oldest_ + held_) % kBlocks];
  --ready_;
  ++held_;
  return block;
}

void BlockReader::release() {
  {
    std::lock_guard lock(mutex_);
    oldest_ = (oldest_ + 1) % kBlocks;
    --held_;
  }
  changed_.notify_all();
}

void BlockReader::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || held_ + ready_ < kBlocks; });
    if (stopping_) return;
    Block& block = blocks_[(oldest_ + held_ + ready_) % kBlocks];
    lock.unlock();
    read_into(block);
    lock.lock();
    ++ready_;
    changed_.notify_all();
    if (block.last) return;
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
  std::memset(bytes + block.size, 0, padding_);
  index_block(bytes, block.size, scan_, block.index);
  block.last = block.error_number != 0 || block.size < block_size_ || block.index.end_of_text;
}

}  // namespace xv::linepack
