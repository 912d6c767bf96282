#include "block_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace xv::linepack {

BlockWriter::BlockWriter(std::FILE* out, std::size_t block_size, std::uint64_t sync_every,
                         bool threaded)
    : out_(out), block_size_(block_size), threadless_(!threaded) {
  blocks_[current_].resize(block_size_ + kSpare);
  struct stat status {};
  const int fd = ::fileno(out);
  if (fd < 0 || ::fstat(fd, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode))) {
    // Through stdio, in the caller: a memory stream or a device takes the
    // bytes about as fast as they could be handed to a thread.
    threadless_ = true;
    return;
  }
  // What the stream still buffers goes first.
  errno = 0;
  if (std::fflush(out) != 0) {
    error_number_ = errno != 0 ? errno : EIO;
    threadless_ = true;  // no thread just to report the error
    return;
  }
  fd_ = fd;
  if (sync_every > 0 && S_ISREG(status.st_mode)) {
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position >= 0) {
      position_ = started_ = static_cast<std::uint64_t>(position);
      const long page = ::sysconf(_SC_PAGESIZE);
      page_ = page > 0 ? static_cast<std::uint64_t>(page) : 4096;
      sync_.emplace(fd, sync_every);
    }
  }
}

BlockWriter::~BlockWriter() { stop(true); }

bool BlockWriter::submit(std::size_t size) {
  if (!thread_.joinable() && !threadless_) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      threadless_ = true;  // no thread to be had
    }
  }
  if (threadless_) {
    if (error_number_ != 0) return false;
    error_number_ = write_out(blocks_[current_].data(), size);
    return error_number_ == 0;
  }
  {
    std::unique_lock lock(mutex_);
    if (error_number_ != 0) return false;
    sizes_[current_] = size;
    ++queued_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return queued_ < kBlocks || error_number_ != 0; });
    if (error_number_ != 0) return false;
    current_ = (oldest_ + queued_) % kBlocks;
  }
  if (blocks_[current_].size() < block_size_ + kSpare) blocks_[current_].resize(block_size_ + kSpare);
  return true;
}

bool BlockWriter::finish(std::size_t size) {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      if (error_number_ == 0 && size > 0) {
        sizes_[current_] = size;
        ++queued_;
      }
    }
  } else if (error_number_ == 0 && size > 0) {
    error_number_ = write_out(blocks_[current_].data(), size);
  }
  stop(false);
  if (error_number_ != 0) return false;
  if (sync_) error_number_ = sync_->finish();
  return error_number_ == 0;
}

bool BlockWriter::drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queued_ == 0 || error_number_ != 0; });
  return error_number_ == 0;
}

void BlockWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return queued_ > 0 || stopping_; });
    if (abandon_ || queued_ == 0) return;
    const std::size_t index = oldest_;
    lock.unlock();
    const int error_number = write_out(blocks_[index].data(), sizes_[index]);
    lock.lock();
    oldest_ = (oldest_ + 1) % kBlocks;
    --queued_;
    if (error_number != 0) error_number_ = error_number;
    changed_.notify_all();
    if (error_number != 0) return;
  }
}

int BlockWriter::write_out(const char* bytes, std::size_t size) {
  if (fd_ < 0) {
    errno = 0;
    if (std::fwrite(bytes, 1, size, out_) != size) return errno != 0 ? errno : EIO;
    return 0;
  }
  for (std::size_t done = 0; done < size;) {
    const ssize_t written = ::write(fd_, bytes + done, size - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    done += static_cast<std::size_t>(written);
  }
  if (sync_) {
    // Whole pages only: the last, partly written one is written again later.
    position_ += size;
    sync_->written(size);
    const std::uint64_t whole = position_ / page_ * page_;
    if (whole > started_) {
      start_writeback(fd_, started_, whole - started_);
      started_ = whole;
    }
  }
  return 0;
}

void BlockWriter::stop(bool abandon) {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      abandon_ = abandon;
    }
    changed_.notify_all();
    thread_.join();
  }
  // The stream's idea of its position is refreshed from the descriptor that
  // was written behind its back (a pipe has none to refresh).
  if (fd_ >= 0 && !stopped_) {
    stopped_ = true;
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (position >= 0) ::fseeko(out_, position, SEEK_SET);
  }
}

}  // namespace xv::linepack
