#include "common/platform/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace xv::platform {

void name_thread(std::jthread& thread, const char* name) noexcept {
  ::pthread_setname_np(thread.native_handle(), name);
}

void run_in_background() noexcept {
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
}

}  // namespace xv::platform
