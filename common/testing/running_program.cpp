#include "common/testing/running_program.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace xv::testing {
namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

int status_of(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// In the child: a mount namespace of its own with a fresh /dev.
bool make_private_dev() {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (::mount("xv-dev", "/dev", "tmpfs", MS_NOSUID, "mode=0755") != 0) return false;
  return ::mknod("/dev/null", S_IFCHR | 0666, ::makedev(1, 3)) == 0 &&
         ::symlink("/proc/self/fd/0", "/dev/stdin") == 0 &&
         ::symlink("/proc/self/fd/1", "/dev/stdout") == 0 &&
         ::symlink("/proc/self/fd/2", "/dev/stderr") == 0;
}

void set_limit(int resource, long limit) {
  const rlimit value{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
  ::setrlimit(resource, &value);
}

}  // namespace

std::string program(const std::string& name) {
  const char* dir = std::getenv("XV_BIN_DIR");
  return (dir != nullptr ? std::string(dir) : std::string(".")) + "/" + name;
}

RunningProgram::RunningProgram(const Launch& launch) {
  static int serial = 0;
  const std::string tag = std::to_string(::getpid()) + "_" + std::to_string(++serial);
  out_path_ = fs::temp_directory_path() / ("xv_program_out_" + tag);
  err_path_ = fs::temp_directory_path() / ("xv_program_err_" + tag);
  int pipe_ends[2] = {-1, -1};
  if (launch.stdout_to_pipe && ::pipe2(pipe_ends, O_CLOEXEC) != 0) return;
  // Everything the child needs is made before the fork.
  std::vector<char*> argv;
  for (const auto& a : launch.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The test's own environment, with the launch's variables in place of
  // any of the same name.
  std::vector<std::string> environment(launch.environment);
  const auto replaced = [&](const std::string& variable) {
    const std::string name = variable.substr(0, variable.find('=') + 1);
    for (const auto& e : launch.environment) {
      if (e.starts_with(name)) return true;
    }
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e) {
    if (!replaced(*e)) environment.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ != 0) {
    if (launch.stdout_to_pipe) {
      ::close(pipe_ends[1]);
      stdout_pipe_ = pipe_ends[0];
    }
    return;
  }
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = launch.stdout_to_pipe
                      ? pipe_ends[1]
                      : ::open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  if (launch.private_dev && !make_private_dev()) ::_exit(125);
  if (::chdir(launch.cwd.c_str()) != 0) ::_exit(126);
  std::signal(SIGXFSZ, launch.ignore_file_size_signal ? SIG_IGN : SIG_DFL);
  if (launch.file_size_limit > 0) set_limit(RLIMIT_FSIZE, launch.file_size_limit);
  if (launch.address_space_limit > 0) set_limit(RLIMIT_AS, launch.address_space_limit);
  if (launch.user) {
    const gid_t group = *launch.user;
    if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(*launch.user) != 0) {
      ::_exit(124);
    }
  }
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    finish();
  }
  if (stdout_pipe_ >= 0) ::close(stdout_pipe_);
}

void RunningProgram::send(int signal_number) const {
  if (pid_ > 0) ::kill(pid_, signal_number);
}

bool RunningProgram::wait_until_stopped() {
  int status = 0;
  if (pid_ <= 0 || ::waitpid(pid_, &status, WUNTRACED) != pid_) return false;
  if (WIFSTOPPED(status)) return true;
  ended_ = RunResult{status_of(status), read_file(out_path_), read_file(err_path_)};
  return false;
}

RunResult RunningProgram::finish() {
  if (ended_) return *ended_;
  RunResult r;
  if (stdout_pipe_ >= 0) {
    char buffer[1 << 16];
    ssize_t n = 0;
    while ((n = ::read(stdout_pipe_, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
      if (n > 0) r.out.append(buffer, static_cast<std::size_t>(n));
    }
  }
  int status = 0;
  while (pid_ > 0 && ::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  r.status = pid_ > 0 ? status_of(status) : -1;
  if (stdout_pipe_ < 0) r.out = read_file(out_path_);
  r.err = read_file(err_path_);
  std::error_code ec;
  fs::remove(out_path_, ec);
  fs::remove(err_path_, ec);
  ended_ = r;
  return r;
}

std::string why_no_private_dev() {
  if (::geteuid() != 0) return "a private /dev needs root";
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(::unshare(CLONE_NEWNS) == 0 ? 0 : 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "mount namespaces are not allowed here";
  return "";
}

InputPipe::InputPipe(const fs::path& path) : path_(path) {
  ::mkfifo(path.c_str(), 0644);
  std::signal(SIGPIPE, SIG_IGN);  // a program that ended early fails the write instead
}

bool InputPipe::open() {
  // Without a reader a non-blocking open fails (ENXIO) instead of waiting.
  return wait_for([&] {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return fd_ >= 0;
  });
}

std::size_t InputPipe::unread() const {
  int bytes = 0;
  if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &bytes) != 0) return 0;
  return static_cast<std::size_t>(bytes);
}

bool InputPipe::write(const std::string& bytes) {
  const int flags = ::fcntl(fd_, F_GETFL);
  ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void InputPipe::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::vector<std::string> stop_at_fsync_environment() {
  std::vector<std::string> environment{std::string("LD_PRELOAD=") + XV_STOP_AT_FSYNC};
#if defined(__SANITIZE_ADDRESS__)
  // The preloaded library comes before the sanitizer's runtime.
  const char* asan = std::getenv("ASAN_OPTIONS");
  environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                        ":verify_asan_link_order=0");
#endif
  return environment;
}

}  // namespace xv::testing
