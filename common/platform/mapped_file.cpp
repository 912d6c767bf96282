#include "common/platform/mapped_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>

namespace xv {
namespace {

// The ranges the handler looks after. A slot is claimed under the mutex (by
// mapping and unmapping threads only); the handler reads it lock-free: end
// is stored before begin, and begin is cleared first.
struct GuardedRange {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<std::uint32_t> faults{0};
  bool claimed = false;  // under g_mutex
};

constexpr std::size_t kRanges = 256;
std::array<GuardedRange, kRanges> g_ranges;
std::mutex g_mutex;
bool g_sigbus_handler_installed = false;  // under g_mutex
struct sigaction g_previous {};
std::uintptr_t g_page_mask = 0;

void on_sigbus(int sig, siginfo_t* info, void* context) {
  const auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (GuardedRange& r : g_ranges) {
    const std::uintptr_t begin = r.begin.load(std::memory_order_acquire);
    if (begin == 0 || addr < begin || addr >= r.end.load(std::memory_order_acquire)) continue;
    void* page = reinterpret_cast<void*>(addr & g_page_mask);
    const int saved_errno = errno;
    void* zeros =
        ::mmap(page, ~g_page_mask + 1, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    errno = saved_errno;
    if (zeros != MAP_FAILED) {
      r.faults.fetch_add(1, std::memory_order_release);
      return;  // the faulting read runs again and reads zeros
    }
    break;
  }
  // Not ours (or the page could not be replaced): whoever handled SIGBUS
  // before, or the default action when the read runs again.
  if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
    g_previous.sa_sigaction(sig, info, context);
  } else if ((g_previous.sa_flags & SA_SIGINFO) == 0 && g_previous.sa_handler != SIG_DFL &&
             g_previous.sa_handler != SIG_IGN) {
    g_previous.sa_handler(sig);
  } else {
    ::signal(SIGBUS, SIG_DFL);
  }
}

// Claims a range slot, installing the handler with the first; -1 when all
// slots are taken or the handler cannot be installed.
int claim_range(std::uintptr_t begin, std::uintptr_t end) {
  std::lock_guard lock(g_mutex);
  if (!g_sigbus_handler_installed) {
    g_page_mask = ~(static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)) - 1);
    struct sigaction action {};
    action.sa_sigaction = on_sigbus;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGBUS, &action, &g_previous) != 0) return -1;
    g_sigbus_handler_installed = true;
  }
  for (std::size_t i = 0; i < kRanges; ++i) {
    GuardedRange& r = g_ranges[i];
    if (r.claimed) continue;
    r.claimed = true;
    r.faults.store(0, std::memory_order_relaxed);
    r.end.store(end, std::memory_order_release);
    r.begin.store(begin, std::memory_order_release);
    return static_cast<int>(i);
  }
  return -1;
}

void release_range(int index) {
  std::lock_guard lock(g_mutex);
  GuardedRange& r = g_ranges[static_cast<std::size_t>(index)];
  r.begin.store(0, std::memory_order_release);
  r.end.store(0, std::memory_order_release);
  r.claimed = false;
}

}  // namespace

Status MappedFile::map(int fd, std::uint64_t size, const std::string& path) {
  if (size == 0) return {};
  if (size > SIZE_MAX) return Status::system_error("cannot read", path, EFBIG);
  void* data = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) return Status::from_errno("cannot read", path);
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const int guard = claim_range(begin, begin + size);
  if (guard < 0) {
    ::munmap(data, static_cast<std::size_t>(size));
    return Status::system_error("cannot read", path, ENOMEM);
  }
  data_ = data;
  size_ = size;
  guard_ = guard;
  return {};
}

void MappedFile::drop_pages() const {
  if (data_ != nullptr) ::madvise(data_, static_cast<std::size_t>(size_), MADV_DONTNEED);
}

bool MappedFile::cut_short() const {
  return guard_ >= 0 &&
         g_ranges[static_cast<std::size_t>(guard_)].faults.load(std::memory_order_acquire) != 0;
}

void MappedFile::release(std::uint64_t begin, std::uint64_t end) const {
  if (data_ == nullptr) return;
  const std::uint64_t page = ~g_page_mask + 1;  // set by the first map()
  begin = (begin + page - 1) & ~(page - 1);
  end = std::min(end, size_) & ~(page - 1);
  if (begin >= end) return;
  ::madvise(static_cast<char*>(data_) + begin, static_cast<std::size_t>(end - begin),
            MADV_DONTNEED);
}

MappedFile::~MappedFile() {
  if (data_ == nullptr) return;
  release_range(guard_);
  ::munmap(data_, static_cast<std::size_t>(size_));
}

}  // namespace xv
