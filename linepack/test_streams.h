// Helpers for the linepack tests: streams over byte strings.
#pragma once

#include <cstdio>
#include <string>

#include "common/platform/input_file.h"
#include "common/platform/writable_file.h"
#include "common/testing/test_support.h"

namespace xv::linepack::test {

using File = xv::FilePtr;
using xv::testing::stream_with;

// Everything in `f`, from its start.
inline std::string contents(std::FILE* f) {
  std::string bytes;
  std::rewind(f);
  char block[8192];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, got);
  return bytes;
}

// The descriptor behind `f`, written with write(2) and named "out" in
// messages; `f` itself is not written.
inline platform::DescriptorFile descriptor_of(std::FILE* f) {
  return platform::DescriptorFile(::fileno(f), "out");
}

}  // namespace xv::linepack::test
