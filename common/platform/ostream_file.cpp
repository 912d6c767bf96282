/*
 * Gives a FILE* for an ostream. It is the standard streams' own FILE*, or an fopencookie stream
 * whose writes go through write_into into the ostream.
 */
#include "common/platform/ostream_file.h"

#include <stdio.h>  // fopencookie

#include <iostream>

namespace xv::platform {
namespace {

ssize_t write_into(void* cookie, const char* bytes, size_t size) {
  auto& stream = *static_cast<std::ostream*>(cookie);
  stream.write(bytes, static_cast<std::streamsize>(size));
  // A failed ostream write returns -1, which stdio takes as a write error on the FILE*.
  return stream ? static_cast<ssize_t>(size) : -1;
}

}  // namespace

OstreamFile::OstreamFile(std::ostream& stream) {
  if (stream.rdbuf() == std::cout.rdbuf()) {
    file_ = stdout;
  } else if (stream.rdbuf() == std::cerr.rdbuf() || stream.rdbuf() == std::clog.rdbuf()) {
    file_ = stderr;
  } else {
    const cookie_io_functions_t functions = {nullptr, write_into, nullptr, nullptr};
    file_ = ::fopencookie(&stream, "w", functions);
    owned_ = file_ != nullptr;
    if (file_ == nullptr) file_ = stderr;  // no memory for the stream: the words still show
  }
}

OstreamFile::~OstreamFile() {
  // Only the cookie stream is closed, and fclose flushes its buffer into the ostream.
  if (owned_) std::fclose(file_);
}

}  // namespace xv::platform
