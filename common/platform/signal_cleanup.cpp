#include "common/platform/signal_cleanup.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace xv {
namespace {

// Every field the handler reads is set before the slot is armed and not
// changed while it is: a slot moves free -> filling -> armed -> free in the
// program, and armed -> removing in the handler, each step by one atomic
// exchange, so the handler never reads a path that is being written.
enum SlotState : int { kFree, kFilling, kArmed, kRemoving };

struct Slot {
  std::atomic<int> state{kFree};
  dev_t device = 0;
  ino_t inode = 0;
  char path[PATH_MAX] = {};
};

constexpr int kSlots = 16;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

Slot g_slots[kSlots];
std::atomic<bool> g_handlers_installed{false};
std::atomic<bool> g_ending{false};         // a handler has begun removing files
std::atomic<bool> g_files_removed{false};  // and has finished
std::atomic<int> g_creations{0};           // SignalCleanup::Creation objects alive
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "used in a signal handler");

sigset_t ending_signals() {
  sigset_t set;
  ::sigemptyset(&set);
  for (const int s : kSignals) ::sigaddset(&set, s);
  return set;
}

// Removes the file of `slot` if its name still leads to the file entered.
void remove_if_same(const Slot& slot) {
  struct stat status {};
  if (::lstat(slot.path, &status) == 0 && status.st_dev == slot.device &&
      status.st_ino == slot.inode) {
    ::unlink(slot.path);
  }
}

extern "C" void on_ending_signal(int signal_number) {
  const int saved_errno = errno;
  if (!g_ending.exchange(true)) {
    // A file being created in another thread is entered before its
    // Creation ends (this thread cannot be the one: the signals wait there).
    while (g_creations.load() != 0) {
    }
    for (Slot& slot : g_slots) {
      int armed = kArmed;
      if (slot.state.compare_exchange_strong(armed, kRemoving)) remove_if_same(slot);
    }
    g_files_removed.store(true);
  } else {
    // Another thread took another of the signals: the process ends once
    // that handler has removed the files, not before.
    while (!g_files_removed.load()) {
    }
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  // Blocked while this handler runs: the signal is taken, with its default
  // action, as soon as the handler returns.
  ::raise(signal_number);
  errno = saved_errno;
}

}  // namespace

void install_signal_cleanup() noexcept {
  if (g_handlers_installed.exchange(true)) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);

  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  action.sa_mask = ending_signals();
  for (const int s : kSignals) {
    struct sigaction previous {};
    if (::sigaction(s, nullptr, &previous) != 0) continue;
    const bool default_action =
        (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL;
    if (default_action) ::sigaction(s, &action, nullptr);
  }
}

SignalCleanup::Creation::Creation() noexcept {
  install_signal_cleanup();
  const sigset_t held = ending_signals();
  ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  g_creations.fetch_add(1);
  // A handler that began before this counted may already have looked: the
  // file must not be made.
  if (g_ending.load()) {
    g_creations.fetch_sub(1);
    for (;;) ::pause();
  }
}

SignalCleanup::Creation::~Creation() {
  g_creations.fetch_sub(1);
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

bool SignalCleanup::enter(const std::string& path) noexcept {
  release();
  install_signal_cleanup();
  struct stat status {};
  if (path.size() >= PATH_MAX || ::lstat(path.c_str(), &status) != 0) return false;
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = g_slots[i];
    int free = kFree;
    if (!slot.state.compare_exchange_strong(free, kFilling)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.device = status.st_dev;
    slot.inode = status.st_ino;
    slot.state.store(kArmed);
    slot_ = i;
    return true;
  }
  return false;
}

void SignalCleanup::release() noexcept {
  if (slot_ < 0) return;
  int armed = kArmed;
  // A slot the handler has taken stays taken: the process is ending.
  g_slots[slot_].state.compare_exchange_strong(armed, kFree);
  slot_ = -1;
}

}  // namespace xv
