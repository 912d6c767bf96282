// Builds the key index of a packed dictionary (or of a text dictionary,
// .xv0/.txt) in memory, as xv2view's window does, for the benchmarks
// (bench/bench_xv2view.py);
// without Qt, which the window has loaded long before. Prints one line of
// JSON.
//
//   xv2view_build_probe FILE              build_s, records, bytes
//   xv2view_build_probe FILE EXPECTED.xv2 whether the build equals
//                                         EXPECTED byte for byte
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "xv2view/core/memory_build.h"

namespace {

// With `expected`, the build is compared with that file (after the timing).
int build(const std::string& path, const char* expected) {
  const auto start = std::chrono::steady_clock::now();
  const xv::xv2view::BuildOptions options{xv::xv2view::label_for(path), XV2VIEW_CONTACT_LINK, {}};
  const xv::xv2view::BuildResult r = xv::xv2view::source_kind(path) == xv::xv2view::SourceKind::text
                                         ? xv::xv2view::build_from_text(path, options)
                                         : xv::xv2view::build_from_packed(path, options);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!r.status) {
    std::fprintf(stderr, "xv2view_build_probe: %s\n", r.status.message().c_str());
    return 1;
  }
  if (expected != nullptr) {
    std::ifstream in(expected, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::printf("{\"same\": %s}\n", bytes == r.index->bytes() ? "true" : "false");
    return 0;
  }
  std::printf("{\"build_s\": %.6f, \"records\": %u, \"bytes\": %zu}\n", s, r.records,
              r.index->bytes().size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: xv2view_build_probe FILE.xv1|FILE.xv0 [EXPECTED.xv2]\n");
    return 2;
  }
  return build(argv[1], argc == 3 ? argv[2] : nullptr);
}
