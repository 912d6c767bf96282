// Starting the threads the programs use for overlapping work.
#pragma once

#include <pthread.h>

#include <cerrno>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace xv::platform {

// Starts `body` on a thread named `name` (at most 15 bytes; shown by
// top -H, ps -L and debuggers). When no thread can be had, returns a thread
// that is not joinable (and sets `*error_number` to why, when given), and
// the caller does the work itself. The thread is
// joined when it goes out of scope (after a stop request, which a body that
// takes a std::stop_token sees), so an exception on the starting side never
// leaves it running.
template <typename Body>
std::jthread start_thread(const char* name, Body&& body, int* error_number = nullptr) {
  try {
    std::jthread thread(std::forward<Body>(body));
    ::pthread_setname_np(thread.native_handle(), name);
    return thread;
  } catch (const std::system_error& e) {
    if (error_number != nullptr) *error_number = e.code().value();
  } catch (const std::bad_alloc&) {
    if (error_number != nullptr) *error_number = ENOMEM;
  }
  return {};
}

}  // namespace xv::platform
