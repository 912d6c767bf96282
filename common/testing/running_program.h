// Running a built program in a test: the one runner of the tests. run()
// starts it and waits for its end; a RunningProgram runs in the background,
// so that the test can send it a signal at a point it chooses. A Launch
// says how: the working folder, standard output on a pipe or in a file,
// resource limits, another user, a /dev of its own, added environment.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace xv::testing {

namespace fs = std::filesystem;

// The path of a program built by this project: in $XV_BIN_DIR, which CTest
// sets for every test (the current folder without it).
std::string program(const std::string& name);

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

struct Launch {
  Launch(std::vector<std::string> program_and_arguments, fs::path working_directory)
      : argv(std::move(program_and_arguments)), cwd(std::move(working_directory)) {}

  std::vector<std::string> argv;  // argv[0] is the program's path
  fs::path cwd;
  bool stdout_to_pipe = false;  // else to a file, as run() does
  long file_size_limit = 0;     // RLIMIT_FSIZE
  // SIGXFSZ ignored, so that a write past the file-size limit fails (EFBIG)
  // as on a full disk; otherwise the signal keeps its default action.
  bool ignore_file_size_signal = false;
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

// Runs `args` (args[0] is the program's path) in `cwd`, with stdin from
// /dev/null, and waits for its end; `file_size_limit` > 0 sets RLIMIT_FSIZE
// (a full disk: the write fails, SIGXFSZ is ignored).
inline RunResult run(const std::vector<std::string>& args, const fs::path& cwd,
                     long file_size_limit = 0) {
  Launch launch(args, cwd);
  launch.file_size_limit = file_size_limit;
  launch.ignore_file_size_signal = true;
  return run(launch);
}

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
