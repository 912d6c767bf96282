// Helpers shared by the fuzz targets: memory as a FILE*, a scratch folder on
// a RAM disk, and a loud stop when a property does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace xv::fuzz {

// The input bytes as a read-only stream (fmemopen refuses 0 bytes, so an
// empty input reads /dev/null).
inline std::FILE* memory_file(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return std::fopen("/dev/null", "rb");
  return ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Stops the run with a message: libFuzzer keeps the input as a crash, the
// replay test fails.
[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz property violated: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void check(bool condition, const std::string& what) {
  if (!condition) fail(what);
}

}  // namespace xv::fuzz
