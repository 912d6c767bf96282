// A whole keyindex conversion of arbitrary bytes taken as a packed
// dictionary, in a scratch folder on a RAM disk. The conversion must succeed,
// leave exactly the input and the key index file (no staging or temporary
// file), count every whole record, and write a file that xv2tool's verify
// finds sound.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "format/key_index_verify.h"
#include "format/key_index_view.h"
#include "fuzz/fuzz_support.h"
#include "keyindex/conversion.h"

namespace {

namespace fs = std::filesystem;

// /dev/shm keeps every file the conversion writes in memory. mkdtemp replaces the six X characters
// with a unique name, and a failure stops the whole run.
fs::path scratch_folder() {
  const fs::path base =
      fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "xv-fuzz-keyindex-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) xv::fuzz::fail("cannot make a scratch folder");
  return pattern;
}

// Removes the folder and all it holds when destroyed, ignoring errors; the fuzz entry keeps one
// static instance, so this happens at process exit.
struct Scratch {
  fs::path dir = scratch_folder();
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Each record is two fields, each a 4-byte little-endian length followed by that many bytes;
// counting stops at the first cut-short field. For example, length 2, "ab", length 0 is one record
// of 10 bytes. Since at never exceeds size, size - at cannot wrap.
std::uint64_t whole_records(const std::uint8_t* data, std::size_t size) {
  std::uint64_t at = 0, n = 0;
  for (;; ++n) {
    for (int field = 0; field < 2; ++field) {
      if (size - at < 4) return n;
      // The fourth byte is widened before its shift so that a value of 128 or more does not
      // overflow int.
      const std::uint64_t length = data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                   static_cast<std::uint64_t>(data[at + 3]) << 24;
      at += 4;
      if (size - at < length) return n;
      at += length;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using xv::fuzz::check;
  // Static, so every run in the process shares one folder and one open /dev/null stream.
  static Scratch scratch;
  static std::FILE* const null_out = std::fopen("/dev/null", "w");
  // The conversion gets only the stem dict; the checks below expect it to read dict.xv1 and write
  // dict.xv2.
  const fs::path input = scratch.dir / "dict.xv1", output = scratch.dir / "dict.xv2";
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    check(out.good(), "cannot write the input file");
  }

  xv::keyindex::ConversionOptions options;
  options.contact_link = "sms://+48500100200";
  options.console = null_out;
  options.diagnostics = null_out;
  // Inside the scratch folder, so the directory scan below catches a staging file left behind.
  options.staging_path = (scratch.dir / "tmp.xxx").string();
  const auto result =
      xv::keyindex::convert_dictionary("FUZZ", (scratch.dir / "dict").string(), options);
  check(result.status.ok(), "the conversion failed: " + result.status.message());
  check(result.staging_removal.ok(), "the staging file was not removed");
  check(result.records == whole_records(data, size), "the record count is not the whole records");

  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(scratch.dir)) {
    ++files;
    check(entry.path() == input || entry.path() == output,
          "a file was left behind: " + entry.path().filename().string());
  }
  // Together with the loop, exactly the input and the output must be present.
  check(files == 2, "the key index file is missing");

  std::ifstream in(output, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const xv::format::KeyIndexView reader(bytes);
  const xv::format::VerifyReport report = xv::format::verify(reader, 5);
  if (!report.sound()) {
    std::string problems;
    for (const auto& p : report.problems)
      problems += "\n  offset " + std::to_string(p.offset) + ": " + p.message;
    xv::fuzz::fail("keyindex wrote an unsound file:" + problems);
  }
  check(reader.header().record_count == result.records, "the header's record count is wrong");
  // Removing the output leaves only the input, which the next run truncates and rewrites.
  fs::remove(output);
  return 0;
}
