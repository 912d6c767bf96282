#include "mapped_read.h"

#include <csetjmp>
#include <csignal>
#include <mutex>

namespace xv::tabulo {
namespace {

// A call under way in this thread; nested calls chain to the outer one.
struct Guard {
  sigjmp_buf jump;
  const char* begin;
  std::size_t size;
  Guard* outer;
};

thread_local Guard* t_guard = nullptr;
struct sigaction g_previous_action {};

extern "C" void on_bus_error(int, siginfo_t* info, void*) {
  Guard* const guard = t_guard;
  const char* const address = static_cast<const char*>(info->si_addr);
  if (guard != nullptr && address >= guard->begin && address - guard->begin < static_cast<std::ptrdiff_t>(guard->size)) {
    siglongjmp(guard->jump, 1);
  }
  // Not a page of a guarded mapping: back to the action there was before;
  // returning runs the faulting instruction again, which raises the signal
  // afresh.
  ::sigaction(SIGBUS, &g_previous_action, nullptr);
}

void install_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    // SA_NODEFER: the jump out of the handler leaves SIGBUS unblocked,
    // without saving and restoring the signal mask around every call.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previous_action);
  });
}

}  // namespace

bool run_reading_mapping(const void* mapping, std::size_t size, void (*call)(void*),
                         void* context) {
  install_handler();
  Guard guard;
  guard.begin = static_cast<const char*>(mapping);
  guard.size = size;
  guard.outer = t_guard;
  if (sigsetjmp(guard.jump, 0) != 0) {
    t_guard = guard.outer;
    return false;
  }
  t_guard = &guard;
  call(context);
  t_guard = guard.outer;
  return true;
}

}  // namespace xv::tabulo
