// Getting freshly written file data to disk while a program is still writing,
// so that the fsync before the file is committed finds little left to do.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "common/status.h"

namespace xv {

// Asks the kernel to start writing bytes [offset, offset + length) of `fd`
// to disk, without waiting for it. Best effort: a file or system that does
// not support it (a pipe, a device, not Linux) is left alone, and nothing
// is promised about durability; that remains the fsync's job.
void start_writeback(int fd, std::uint64_t offset, std::uint64_t length);

// Syncs a file (fdatasync) in a background thread each time `step` more
// bytes have been written to it, so that the disk, its cache included,
// works while the writer goes on. Starting the writeback alone leaves the
// disk cache flush to the final fsync; this does not.
//
// A failed sync is kept and returned by finish(): the kernel reports a
// write error to one sync call only, so the final fsync may not see it
// again. The final fsync is still the caller's: this promises nothing.
class BackgroundSync {
 public:
  // `name`: the file's name, for the message of a failed sync.
  BackgroundSync(int fd, std::string name, std::uint64_t step)
      : fd_(fd), name_(std::move(name)), step_(step == 0 ? 1 : step) {}
  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;
  ~BackgroundSync() { stop(); }

  // `bytes` more have been handed to the kernel (written, not buffered).
  void written(std::uint64_t bytes);

  // Waits for a sync under way and stops the thread; a failed sync says
  // "cannot write <name>: ..." with its errno. Later calls return the same.
  Status finish() {
    stop();
    return error_;
  }

 private:
  void run();
  void stop();

  int fd_;
  std::string name_;
  std::uint64_t step_;
  std::uint64_t unsynced_ = 0;  // written since the thread last took the count
  bool stopping_ = false;
  bool disabled_ = false;  // the file cannot be synced, or a sync failed
  Status error_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::jthread thread_;
};

}  // namespace xv
