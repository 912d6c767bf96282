// linepack's packer on arbitrary bytes taken as a text dictionary; built
// twice, byte for byte and with UTF-8 conversion (XV_FUZZ_FROM_UTF8). The
// result must not depend on the read block size, and a successful packing
// must read back as exactly the records it counted.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "format/packed_record.h"
#include "fuzz/fuzz_support.h"
#include "linepack/line_packer.h"

#ifndef XV_FUZZ_FROM_UTF8
#define XV_FUZZ_FROM_UTF8 0
#endif

namespace {

struct Packed {
  xv::linepack::PackResult result;
  std::string bytes;
  std::uint64_t warnings = 0;
};

Packed pack(const std::uint8_t* data, std::size_t size, std::size_t block_size) {
  Packed packed;
  std::FILE* in = xv::fuzz::memory_file(data, size);
  char* buffer = nullptr;
  std::size_t length = 0;
  std::FILE* out = ::open_memstream(&buffer, &length);
  xv::fuzz::check(in != nullptr && out != nullptr, "cannot open memory streams");
  xv::linepack::PackOptions options;
  options.from_utf8 = XV_FUZZ_FROM_UTF8;
  options.block_size = block_size;
  xv::platform::StreamFile out_file(out, "out");
  packed.result = xv::linepack::pack_lines(
      in, "in", out_file, options, [&](const xv::linepack::PackWarning&) { ++packed.warnings; });
  std::fclose(in);
  std::fclose(out);
  packed.bytes.assign(buffer, length);
  std::free(buffer);
  return packed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using xv::fuzz::check;
  // 4 KiB rather than the default 1 MiB: the same code, many more runs per
  // second (each run allocates the blocks afresh).
  Packed whole = pack(data, size, 4096);
  const Packed small = pack(data, size, 3);
  check(whole.result.status.kind() == small.result.status.kind() &&
            whole.result.status.message() == small.result.status.message(),
        "the status depends on the block size");
  check(whole.result.line == small.result.line && whole.result.column == small.result.column,
        "the error position depends on the block size");
  check(whole.result.entries == small.result.entries && whole.result.lines == small.result.lines &&
            whole.result.substitutions == small.result.substitutions,
        "the counts depend on the block size");
  check(whole.warnings == small.warnings, "the warnings depend on the block size");
  if (!whole.result.status) return 0;
  check(whole.bytes == small.bytes, "the output depends on the block size");

  if (whole.bytes.empty()) {
    check(whole.result.entries == 0, "records counted but nothing written");
    return 0;
  }
  std::FILE* packed = ::fmemopen(whole.bytes.data(), whole.bytes.size(), "rb");
  xv::PackedReader reader(packed, 1 << 20, 1 << 20);
  xv::PackedRecord record;
  std::uint64_t records = 0;
  while (reader.next(record)) ++records;
  std::fclose(packed);
  check(records == whole.result.entries, "the output does not hold the records counted");
  check(reader.trailing_bytes() == 0, "the output ends inside a record");
  return 0;
}
