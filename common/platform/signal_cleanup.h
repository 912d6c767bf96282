// Removing a program's temporary files when a signal ends it.
//
// A run stopped by Ctrl-C (SIGINT), by SIGTERM or by a closed terminal
// (SIGHUP) must not leave its hidden temporary files (atomic_file.h) or
// keyindex's staging file behind. While such a file exists it is entered in
// a fixed, process-wide list; on one of those signals a handler removes the
// files of the list whose names still lead to the file entered (a file that
// another process has put under that name since is left alone), then ends
// the process by the same signal with its default action, so that a shell
// reports 128 + the signal number. The output a run replaces is untouched:
// it is only ever replaced by a rename.
//
// A file-size limit (ulimit -f) does not kill a program in the middle of a
// write: SIGXFSZ is ignored, the write fails with EFBIG, and the program's
// own failure path reports it and cleans up.
//
// Names are kept as given: a relative name is removed relative to the
// working directory, which the programs never change.
#pragma once

#include <signal.h>

#include <string>

namespace xv {

// Installs the handlers, once per process (later calls do nothing). A
// signal that is ignored when this is first called (nohup, a background
// job of a non-interactive shell) stays ignored.
void install_signal_cleanup() noexcept;

// One file that a signal must not leave behind, from enter() to release().
class SignalCleanup {
 public:
  SignalCleanup() = default;
  SignalCleanup(const SignalCleanup&) = delete;
  SignalCleanup& operator=(const SignalCleanup&) = delete;
  ~SignalCleanup() { release(); }

  // While one lives, the file it is made for is being created: the signals
  // wait (in this thread) and a handler that runs in another thread waits
  // for it to end, so that a file created in it and entered before it ends
  // is always removed. Once a handler has begun, it does not return: the
  // process is ending. Keep it short, and allocate nothing while it lives
  // (the handler's thread may hold the allocator's lock).
  class Creation {
   public:
    Creation() noexcept;
    ~Creation();
    Creation(const Creation&) = delete;
    Creation& operator=(const Creation&) = delete;

   private:
    sigset_t previous_;
  };

  // Enters `path`, a file this process has just created (within a
  // Creation), in the list, and installs the handlers. Returns false when it
  // cannot be entered: the file is gone, the name is longer than PATH_MAX or
  // the list is full; the file is then not removed on a signal.
  bool enter(const std::string& path) noexcept;

  // Takes the file off the list: call it after renaming or removing the
  // file (a name that no longer leads to the file entered is left alone).
  void release() noexcept;

 private:
  int slot_ = -1;
};

}  // namespace xv
