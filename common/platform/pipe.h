// A pipe from one thread of the process to another: the reading end a
// stream, the writing end a descriptor that the writing thread takes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "common/platform/input_file.h"
#include "common/status.h"

namespace xv::platform {

class Pipe {
 public:
  Pipe() = default;
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe();

  // Makes the pipe, holding up to `capacity` bytes where the system allows.
  // Failure: "cannot make a pipe for <name>" or "cannot read the pipe for
  // <name>", with the errno of the failed call.
  Status open(const std::string& name, std::size_t capacity);

  std::FILE* read_end() const { return read_.get(); }
  // Closes the reading end: a writer still writing gets EPIPE.
  void close_read_end() { read_.reset(); }

  // Hands the writing end over (to a DescriptorFile that owns it); -1 once
  // taken. An end not taken is closed with the pipe.
  int take_write_end();

 private:
  FilePtr read_;
  int write_ = -1;
};

// Blocks SIGPIPE in the calling thread: its write to a pipe whose reader
// has gone fails with EPIPE instead of ending the process.
void block_sigpipe_in_this_thread();

}  // namespace xv::platform
