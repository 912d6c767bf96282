#include "common/platform/writeback.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/platform/thread.h"

namespace xv {

void start_writeback(int fd, std::uint64_t offset, std::uint64_t length) {
#ifdef SYNC_FILE_RANGE_WRITE
  if (fd >= 0 && length > 0) {
    ::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length),
                      SYNC_FILE_RANGE_WRITE);
  }
#else
  (void)fd;
  (void)offset;
  (void)length;
#endif
}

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
    Status synced;
    if (::fdatasync(fd_) != 0) synced = Status::from_errno("cannot write", name_);
    lock.lock();
    if (!synced) {
      disabled_ = true;
      // As the final fsync: a file that cannot be synced is not an error.
      const int error_number = synced.error_number();
      if (error_number != EINVAL && error_number != EROFS) error_ = std::move(synced);
      return;
    }
  }
}

void BackgroundSync::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

}  // namespace xv
