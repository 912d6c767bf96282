#include "common/writeback.h"

#include <unistd.h>

#include <cerrno>

#include "common/platform/thread.h"

namespace xv {

void BackgroundSync::written(std::uint64_t bytes) {
  std::unique_lock lock(mutex_);
  if (disabled_ || stopping_) return;
  unsynced_ += bytes;
  if (unsynced_ < step_) return;
  if (!thread_.joinable()) {
    thread_ = platform::start_thread("background-sync", [this] { run(); });
    if (!thread_.joinable()) disabled_ = true;  // best effort: the final fsync still syncs the file
  } else {
    lock.unlock();
    wake_.notify_one();
  }
}

void BackgroundSync::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || unsynced_ >= step_; });
    if (stopping_) return;
    unsynced_ = 0;
    lock.unlock();
    const int result = ::fdatasync(fd_);
    const int error_number = result == 0 ? 0 : errno;
    lock.lock();
    if (result != 0) {
      disabled_ = true;
      // As the final fsync: a file that cannot be synced is not an error.
      if (error_number != EINVAL && error_number != EROFS) error_ = error_number;
      return;
    }
  }
}

int BackgroundSync::finish() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  return error_;
}

}  // namespace xv
