// A C stream (std::FILE*) for a C++ output stream, for the code that prints
// through stdio (keyindex's progress line, where a per-record ostream call
// would cost): a program's run() takes std::ostream& out and err, and hands
// the engine the FILE* of each.
//
// For std::cout and std::cerr (and std::clog) it is stdout and stderr
// themselves, which those streams write through, so that bytes, buffering
// and the order of the two are exactly those of a program writing to stdout
// and stderr. For any other stream (a test's std::ostringstream) it is a
// stream of its own whose writes go into the ostream.
#pragma once

#include <cstdio>
#include <ostream>

namespace xv::platform {

class OstreamFile {
 public:
  explicit OstreamFile(std::ostream& stream);
  ~OstreamFile();  // flushes into the ostream
  OstreamFile(const OstreamFile&) = delete;
  OstreamFile& operator=(const OstreamFile&) = delete;

  std::FILE* get() const { return file_; }
  // Whether it is stdout or stderr itself.
  bool is_standard() const { return !owned_; }

 private:
  std::FILE* file_ = nullptr;
  bool owned_ = false;
};

}  // namespace xv::platform
