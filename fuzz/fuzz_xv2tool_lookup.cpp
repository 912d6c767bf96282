// The exact and prefix lookups of the key index view on arbitrary bytes. The input is
//   byte 0        n, the number of key digits (n % 16)
//   bytes 1..n    the key digits (each % 8 + 1)
//   the rest      the key index file
// Any file: the lookups finish without reading outside the bytes. A file
// that verify finds sound: every entry found exactly is typed with those
// digits, and each is also found by the prefix search.
#include <algorithm>
#include <cstdint>
#include <set>

#include "format/folding.h"
#include "format/key_index_verify.h"
#include "format/key_index_view.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace xv::format;
  using xv::fuzz::check;
  if (size == 0) return 0;
  const std::size_t n = std::min<std::size_t>(data[0] % 16, size - 1);
  std::string digits;
  for (std::size_t i = 1; i <= n; ++i) digits.push_back(static_cast<char>(data[i] % 8 + 1));
  const KeyIndexView reader(xv::fuzz::as_text(data + 1 + n, size - 1 - n));

  const Candidates exact = find_exact(reader, digits);
  const Candidates prefix = find_prefix(reader, digits);
  if (!verify(reader, 1).sound()) return 0;
  check(exact.damage.empty() && prefix.damage.empty(), "damage found in a sound file");
  std::set<std::uint64_t> by_prefix;
  for (const IndexRecord& r : prefix.entries) {
    const auto d = title_digits(r.title);
    check(d && d->starts_with(digits), "the prefix search found an entry typed otherwise");
    by_prefix.insert(r.offset);
  }
  for (const IndexRecord& r : exact.entries) {
    check(title_digits(r.title) == digits, "the exact search found an entry typed otherwise");
    check(by_prefix.count(r.offset) == 1, "an exact match is missing from the prefix search");
  }
  return 0;
}
