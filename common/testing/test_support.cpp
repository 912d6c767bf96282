/*
 * Runs a program in a child process with standard input from /dev/null and its output and errors
 * sent to two temporary files named by the parent's pid. After waitpid it returns the status and
 * both files' contents, and removes the files.
 */
#include "common/testing/test_support.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <csignal>

namespace xv::testing {

RunResult run(const std::vector<std::string>& args, const fs::path& cwd, long file_size_limit) {
  const fs::path out_path =
      fs::temp_directory_path() / ("xv_run_out_" + std::to_string(::getpid()));
  const fs::path err_path =
      fs::temp_directory_path() / ("xv_run_err_" + std::to_string(::getpid()));
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Status 126 means the folder could not be entered, kept apart from 127 when execv fails.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (file_size_limit > 0) {
      // Ignored, so a write over the limit fails with EFBIG instead of killing the child.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(file_size_limit),
                         static_cast<rlim_t>(file_size_limit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  RunResult r;
  // A death by signal becomes 128 plus its number, so SIGKILL gives 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  fs::remove(out_path);
  fs::remove(err_path);
  return r;
}

}  // namespace xv::testing
