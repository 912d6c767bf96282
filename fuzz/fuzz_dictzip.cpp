// The dictionary text reader (dictzip, or plain gzip) on arbitrary bytes:
// opening ends with a Status, never a crash; once open, every range read by
// chunks is the same bytes as that range of the whole text, and a range
// past the end is refused.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "sources/formats/dict_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using xv::fuzz::check;
  xv::sources::DictText text;
  const xv::Status opened =
      text.open_bytes(std::string(xv::fuzz::as_text(data, size)), "fuzz.dict.dz", true);
  if (!opened) {
    check(!opened.message().empty(), "a failure without a message");
    return 0;
  }
  const std::uint64_t length = text.size();
  if (length > (64u << 20)) return 0;  // a bomb: reading it all proves nothing more
  std::string whole;
  if (!text.read(0, length, whole)) return 0;  // a damaged chunk
  check(whole.size() == length, "the whole text is not its size");
  std::string part;
  std::uint64_t seed = size;
  for (int i = 0; i < 16 && length > 0; ++i) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    const std::uint64_t at = (seed >> 20) % length;
    const std::uint64_t n = std::min<std::uint64_t>((seed >> 44) % 200000, length - at);
    check(text.read(at, n, part).ok(), "a range of a text read whole fails");
    check(part == whole.substr(at, n), "a range differs from the whole text");
  }
  check(!text.read(length, 1, part).ok(), "a range past the end is read");
  return 0;
}
