#include "common/platform/pipe.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <utility>

namespace xv::platform {

Pipe::~Pipe() {
  read_.reset();
  if (write_ >= 0) ::close(write_);
}

Status Pipe::open(const std::string& name, std::size_t capacity) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return Status::from_errno("cannot make a pipe for", name);
  static_cast<void>(::fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(capacity)));
  read_.reset(::fdopen(ends[0], "rb"));
  if (!read_) {
    Status failed = Status::from_errno("cannot read the pipe for", name);
    ::close(ends[0]);
    ::close(ends[1]);
    return failed;
  }
  write_ = ends[1];
  return {};
}

int Pipe::take_write_end() { return std::exchange(write_, -1); }

void block_sigpipe_in_this_thread() {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
}

}  // namespace xv::platform
