#include "linepack/block_writer.h"

#include <utility>

#include "common/platform/file_info.h"
#include "common/platform/thread.h"

namespace xv::linepack {

BlockWriter::BlockWriter(platform::WritableFile& out, std::size_t block_size,
                         std::uint64_t sync_every, bool threaded)
    : out_(out), block_size_(block_size), threadless_(!threaded) {
  current_ = ring_.acquire();
  current_->bytes.resize(block_size_ + kSpare);
  const int fd = out.descriptor();
  const auto info = platform::file_info(fd);
  if (!info ||
      !(info->kind == platform::FileKind::regular || info->kind == platform::FileKind::pipe)) {
    // Written by the caller: a memory stream or a device takes the bytes
    // about as fast as they could be handed to a thread.
    threadless_ = true;
    return;
  }
  fd_ = fd;
  if (sync_every > 0 && info->kind == platform::FileKind::regular) {
    if (const auto position = platform::file_position(fd)) {
      position_ = started_ = *position;
      page_ = platform::page_size();
      sync_.emplace(fd, out.name(), sync_every);
    }
  }
}

BlockWriter::~BlockWriter() {
  if (thread_.joinable()) {
    thread_.request_stop();  // stops the ring: queued blocks are dropped
    thread_.join();
  }
}

bool BlockWriter::submit(std::size_t size) {
  if (!thread_.joinable() && !threadless_) {
    thread_ = platform::start_thread("linepack-write",
                                     [this](std::stop_token stop) { run(std::move(stop)); });
    if (!thread_.joinable()) threadless_ = true;  // no thread to be had
  }
  if (threadless_) {
    if (!status_) return false;
    status_ = write_out(current_->bytes.data(), size);
    return status_.ok();
  }
  current_->size = size;
  ring_.publish();
  Block* const next = ring_.acquire();
  if (next == nullptr) return false;  // a write failed: the thread has stopped
  current_ = next;
  if (current_->bytes.size() < block_size_ + kSpare) current_->bytes.resize(block_size_ + kSpare);
  return true;
}

bool BlockWriter::finish(std::size_t size) {
  if (thread_.joinable()) {
    if (size > 0) {
      current_->size = size;
      ring_.publish();
    }
    ring_.finish();
    thread_.join();
  } else if (status_ && size > 0) {
    status_ = write_out(current_->bytes.data(), size);
  }
  if (!status_) return false;
  if (sync_) status_ = sync_->finish();
  return status_.ok();
}

bool BlockWriter::drain() { return thread_.joinable() ? ring_.drain() : status_.ok(); }

void BlockWriter::run(std::stop_token stop) {
  const auto stop_ring = ring_.stop_on(std::move(stop));
  while (Block* const block = ring_.take()) {
    if (Status written = write_out(block->bytes.data(), block->size); !written) {
      status_ = std::move(written);
      ring_.stop();
      return;
    }
    ring_.give_back();
  }
}

Status BlockWriter::write_out(const char* bytes, std::size_t size) {
  if (Status written = out_.append(bytes, size); !written) return written;
  if (sync_) {
    // Whole pages only: the last, partly written one is written again later.
    position_ += size;
    sync_->written(size);
    const std::uint64_t whole = position_ / page_ * page_;
    if (whole >= started_ + kWritebackStep) {
      start_writeback(fd_, started_, whole - started_);
      started_ = whole;
    }
  }
  return {};
}

}  // namespace xv::linepack
