// xv2tool's checks on arbitrary bytes taken as a key index file: verify,
// info and unpack must finish on anything without reading outside the bytes.
// A file verify finds sound must unpack whole.
#include <cstdint>

#include "format/key_index_verify.h"
#include "format/key_index_view.h"
#include "fuzz/fuzz_support.h"
#include "xv2tool/info.h"
#include "xv2tool/unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace xv::xv2tool;
  using namespace xv::format;
  const KeyIndexView reader(xv::fuzz::as_text(data, size));
  const VerifyReport report = verify(reader, 20);
  xv::fuzz::check(report.problems.size() <= report.total, "more problems listed than counted");
  if (reader.check_key_index().ok()) {
    const std::string text = format_info(gather_info(reader));
    xv::fuzz::check(!text.empty(), "info printed nothing");
  }
  std::uint64_t records = 0;
  const auto problem = unpack(reader, [&](std::string_view, std::string_view) {
    ++records;
    return true;
  });
  if (report.sound()) {
    xv::fuzz::check(!problem, "a sound file does not unpack: " + (problem ? problem->message : ""));
    xv::fuzz::check(records == reader.header().record_count,
                    "a sound file unpacks too few records");
  }
  return 0;
}
