// Starting the threads the programs use for overlapping work.
#pragma once

#include <cerrno>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "common/status.h"

namespace xv::platform {

// Names `thread` (at most 15 bytes; shown by top -H, ps -L and debuggers).
void name_thread(std::jthread& thread, const char* name) noexcept;

// Lowers the calling thread's scheduling priority below the process's
// other threads (nice 10): for work that a window must not wait behind.
void run_in_background() noexcept;

// Starts `body` on a thread named `name`. When no thread can be had,
// returns a thread that is not joinable (and sets `*why`, when given, to a
// Status that says so, with the error number) and the caller does the work
// itself. The thread is joined when it goes out of scope (after a stop
// request, which a body that takes a std::stop_token sees), so an exception
// on the starting side never leaves it running.
template <typename Body>
std::jthread start_thread(const char* name, Body&& body, Status* why = nullptr) {
  int error_number = 0;
  try {
    std::jthread thread(std::forward<Body>(body));
    name_thread(thread, name);
    return thread;
  } catch (const std::system_error& e) {
    error_number = e.code().value();
  } catch (const std::bad_alloc&) {
    error_number = ENOMEM;
  }
  if (why != nullptr) *why = Status::system_error("cannot start thread", name, error_number);
  return {};
}

}  // namespace xv::platform
