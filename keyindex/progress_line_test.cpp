#include "progress_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace xv::keyindex {
namespace {

// Prints (record, nodes) pairs through a ProgressLine and through printf,
// and returns both texts.
struct Printed {
  std::string line;
  std::string printf;
};

Printed print_all(const std::vector<std::pair<std::uint32_t, std::size_t>>& calls) {
  char* memory = nullptr;
  std::size_t size = 0;
  std::FILE* console = ::open_memstream(&memory, &size);
  Printed out;
  {
    ProgressLine progress(console);
    for (const auto& [record, nodes] : calls) {
      progress.print(record, nodes);
      char text[64];
      std::snprintf(text, sizeof text, "%u %zu\r", record, nodes);
      out.printf += text;
    }
  }
  std::fclose(console);
  out.line.assign(memory, size);
  std::free(memory);
  return out;
}

// The record number is counted up in place: every carry (9 -> 10, 99 -> 100,
// ... up to the largest record number) gives printf's text, after a run of
// numbers and after a jump, with the node count changing across its own
// carries too.
TEST(ProgressLine, PrintsWhatPrintfPrintsAcrossEveryCarry) {
  std::vector<std::pair<std::uint32_t, std::size_t>> calls;
  for (std::uint32_t r = 0; r < 120000; ++r) calls.emplace_back(r, 1 + r / 3);
  for (std::uint64_t power = 10; power <= 1000000000; power *= 10) {
    const auto p = static_cast<std::uint32_t>(power);
    for (std::uint32_t r = p - 3; r <= p + 2; ++r) calls.emplace_back(r, power - 2 + (r - p));
  }
  for (std::uint32_t r = 4294967290u; r != 0; ++r) calls.emplace_back(r, 999);
  calls.emplace_back(0, 1);
  calls.emplace_back(1, 1);
  const Printed printed = print_all(calls);
  const auto mismatch = std::mismatch(printed.line.begin(), printed.line.end(),
                                      printed.printf.begin(), printed.printf.end());
  if (mismatch.first != printed.line.end() || mismatch.second != printed.printf.end()) {
    const auto at = static_cast<std::size_t>(mismatch.first - printed.line.begin());
    ADD_FAILURE() << "from byte " << at << ": \"" << printed.line.substr(at > 20 ? at - 20 : 0, 40)
                  << "\" instead of \"" << printed.printf.substr(at > 20 ? at - 20 : 0, 40) << "\"";
  }
}

}  // namespace
}  // namespace xv::keyindex
