// The packed dictionary reader on arbitrary bytes, with small and with the
// real field limits, checked against a plain reading of the format: every
// whole record delivered with its declared lengths and its first bytes up to
// the limit, nothing after a record the end cuts short, and the leftover
// byte count exact.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "format/key_index.h"
#include "format/packed_record.h"
#include "fuzz/fuzz_support.h"

namespace {

struct Expected {
  std::uint32_t title_length, text_length;
  std::uint64_t title_at, text_at;
};

std::uint32_t le32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The records of the format's definition, and where the last whole one ends.
std::vector<Expected> whole_records(const std::uint8_t* data, std::size_t size,
                                    std::uint64_t& end) {
  std::vector<Expected> records;
  std::uint64_t at = 0;
  for (;;) {
    Expected r{};
    if (size - at < 4) break;
    r.title_length = le32(data + at);
    r.title_at = at + 4;
    if (size - r.title_at < r.title_length) break;
    const std::uint64_t text_length_at = r.title_at + r.title_length;
    if (size - text_length_at < 4) break;
    r.text_length = le32(data + text_length_at);
    r.text_at = text_length_at + 4;
    if (size - r.text_at < r.text_length) break;
    at = r.text_at + r.text_length;
    records.push_back(r);
  }
  end = at;
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using xv::fuzz::check;
  std::uint64_t end = 0;
  const std::vector<Expected> expected = whole_records(data, size, end);
  const std::string_view bytes = xv::fuzz::as_text(data, size);

  const std::pair<std::size_t, std::size_t> limits[] = {
      {3, 5}, {xv::format::kMaxTitleLength, xv::format::kMaxTextLength}};
  for (const auto& [title_limit, text_limit] : limits) {
    std::FILE* in = xv::fuzz::memory_file(data, size);
    check(in != nullptr, "cannot open the input in memory");
    xv::PackedReader reader(in, title_limit, text_limit);
    xv::PackedRecord record;
    std::size_t n = 0;
    while (reader.next(record)) {
      check(n < expected.size(), "a record after the last whole record");
      const Expected& e = expected[n];
      check(record.title_length == e.title_length && record.text_length == e.text_length,
            "declared lengths differ from the file's, record " + std::to_string(n));
      check(record.title ==
                bytes.substr(e.title_at, std::min<std::size_t>(e.title_length, title_limit)),
            "title bytes differ, record " + std::to_string(n));
      check(
          record.text == bytes.substr(e.text_at, std::min<std::size_t>(e.text_length, text_limit)),
          "text bytes differ, record " + std::to_string(n));
      ++n;
    }
    std::fclose(in);
    check(reader.status().ok(), "a read error on memory");
    check(n == expected.size(), "whole records were lost");
    check(reader.trailing_bytes() == size - end, "wrong count of trailing bytes");
  }
  return 0;
}
