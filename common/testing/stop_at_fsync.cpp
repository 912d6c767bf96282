// Preloaded (LD_PRELOAD) into a program by the failure tests: the program
// stops itself at each fsync, which the programs call right before they
// rename a complete output into place. The test then sends the signal it
// wants to test and lets the program go on (SIGCONT): a point it controls,
// without guessing with a sleep.
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

extern "C" int fsync(int fd) {
  ::raise(SIGSTOP);
  return static_cast<int>(::syscall(SYS_fsync, fd));
}
