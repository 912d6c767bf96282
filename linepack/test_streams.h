// Helpers for the linepack tests: streams over byte strings.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace xv::linepack::test {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A temporary stream holding `bytes`, positioned at its start.
inline File stream_with(const std::string& bytes) {
  File f(std::tmpfile());
  if (f && !bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f.get());
  if (f) std::rewind(f.get());
  return f;
}

// Everything in `f`, from its start.
inline std::string contents(std::FILE* f) {
  std::string bytes;
  std::rewind(f);
  char block[8192];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, got);
  return bytes;
}

}  // namespace xv::linepack::test
