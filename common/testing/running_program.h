// Running a built program the way the failure tests need it: in the
// background, so that the test can send it a signal at a point it chooses;
// with its standard output on a pipe; under resource limits that keep their
// default signals; as another user; with a /dev of its own.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/testing/test_support.h"

namespace xv::testing {

struct Launch {
  Launch(std::vector<std::string> program_and_arguments, fs::path working_directory)
      : argv(std::move(program_and_arguments)), cwd(std::move(working_directory)) {}

  std::vector<std::string> argv;  // argv[0] is the program's path
  fs::path cwd;
  bool stdout_to_pipe = false;   // else to a file, as run() does
  long file_size_limit = 0;      // RLIMIT_FSIZE (SIGXFSZ keeps its default action)
  long address_space_limit = 0;  // RLIMIT_AS
  std::optional<uid_t> user;     // run as this user and group (needs root)
  // In a mount namespace of its own with a fresh /dev holding only null and
  // the links stdin, stdout and stderr (needs root): a program that replaced
  // /dev/stdout would replace only its own.
  bool private_dev = false;
  std::vector<std::string> environment;  // NAME=VALUE, added to the test's own
};

class RunningProgram {
 public:
  explicit RunningProgram(const Launch& launch);
  ~RunningProgram();  // kills the program if it still runs
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  void send(int signal_number) const;
  // Waits until the program has stopped itself (SIGSTOP); false when it
  // ended instead.
  bool wait_until_stopped();
  // Waits for the program to end; the exit status, or 128 + the signal
  // that ended it, and what it wrote.
  RunResult finish();

 private:
  pid_t pid_ = -1;
  int stdout_pipe_ = -1;
  fs::path out_path_, err_path_;
  std::optional<RunResult> ended_;
};

inline RunResult run(const Launch& launch) { return RunningProgram(launch).finish(); }

// Whether the programs are built with a sanitizer that an address space
// limit (RLIMIT_AS) does not go with: AddressSanitizer, or ThreadSanitizer
// (whose runtime cannot even be loaded under one).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// Whether the running user can have a private /dev (root, and mount
// namespaces allowed): the reason when not, else empty.
std::string why_no_private_dev();

// Waits (polling) until `ready()` holds; false after about ten seconds.
template <typename Ready>
bool wait_for(Ready ready) {
  for (int i = 0; i < 10000; ++i) {
    if (ready()) return true;
    ::usleep(1000);
  }
  return ready();
}

// A FIFO that a program reads as its input: the program waits in its read
// for as long as the test keeps the FIFO open without writing, a point where
// its output files are made and nothing is finished.
class InputPipe {
 public:
  explicit InputPipe(const fs::path& path);
  ~InputPipe() { close(); }
  InputPipe(const InputPipe&) = delete;
  InputPipe& operator=(const InputPipe&) = delete;

  // Opens the FIFO for writing once the program has opened it for reading;
  // false when it has not within about ten seconds.
  bool open();
  bool write(const std::string& bytes);
  // The bytes written that the program has not read yet.
  std::size_t unread() const;
  void close();  // the end of the program's input

 private:
  fs::path path_;
  int fd_ = -1;
};

// The environment that makes a program stop itself (SIGSTOP) at each
// fsync, which comes right before an output is renamed into place
// (stop_at_fsync.cpp, preloaded).
std::vector<std::string> stop_at_fsync_environment();

}  // namespace xv::testing
