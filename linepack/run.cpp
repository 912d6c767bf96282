/*
 * Answers a usage error, help or version at once; otherwise pack does the work. It opens the
 * input, refuses an output that names the same open file, and opens an atomic output. It then
 * packs the lines, passing warnings through a limiter, and commits only when packing succeeded.
 * Progress words go to `out`, unless the packed data itself goes to standard output.
 */
#include "linepack/run.h"

#include <cstdint>
#include <new>
#include <string>

#include "common/options.h"
#include "common/platform/atomic_file.h"
#include "common/platform/file_identity.h"
#include "common/platform/input_file.h"
#include "common/standard_answers.h"
#include "linepack/diagnostics.h"
#include "linepack/line_packer.h"

namespace xv::linepack {
namespace {

constexpr const char* kProgram = "linepack";

// The whole line is built first and written in one insertion, then flushed, so it reaches `err` as
// one piece.
void error_line(std::ostream& err, const std::string& message) {
  err << (std::string(kProgram) + ": " + message + "\n") << std::flush;
}

int pack(const Options& options, std::ostream& out, std::ostream& err) {
  // When the packed dictionary goes to stdout, the messages go to stderr.
  std::ostream& messages = is_standard_output(options.output) ? err : out;
  FilePtr in;
  if (const Status opened = open_input_file(options.input, in); !opened) {
    messages << "Nie moge odnalezc pliku " << options.input << "\n" << std::flush;
    error_line(err, opened.message());
    return 1;
  }
  // Replacing a name of the input would lose the input.
  if (names_open_file(options.output, ::fileno(in.get()))) {
    error_line(err, "the output " + options.output + " is the input file; give another name");
    return 1;
  }
  AtomicFile output;
  if (!options.sync) output.set_durability(AtomicFile::Durability::unsynced);
  if (const Status opened = output.open(options.output); !opened) {
    error_line(err, opened.message());
    return 1;
  }
  for (const std::string& leftover : output.removed_leftovers()) {
    error_line(err, removed_leftover_note(leftover));
  }

  // Each warning passes through the limiter, which may hold it back; its summary lines are printed
  // after packing, whether it failed or not.
  WarningLimiter limiter(options.input);
  const auto warn = [&](const PackWarning& warning) {
    if (auto message = limiter.take(warning)) error_line(err, *message);
  };
  PackOptions pack_options;
  pack_options.from_utf8 = options.from_utf8;
  // A file that is committed synced, then renamed, is synced as it grows;
  // with --no-sync the disk write is left to the kernel altogether.
  if (!output.temporary_path().empty() && output.durability() == AtomicFile::Durability::synced) {
    // std::uint64_t{8} << 20 is 8388608 bytes, 8 MiB, between syncs; the shift is done in 64 bits.
    pack_options.sync_every = std::uint64_t{8} << 20;
  }
  const PackResult result = pack_lines(in.get(), options.input, output.file(), pack_options, warn);
  for (const std::string& line : limiter.summary()) error_line(err, line);

  // The temporary output is dropped, so an existing OUTPUT keeps its old contents.
  if (!result.status) {
    output.discard();
    error_line(err, result.status.message());
    return 1;
  }
  if (const Status committed = output.commit(); !committed) {
    error_line(err, committed.message());
    return 1;
  }
  if (auto note = describe_substitutions(result)) error_line(err, *note);
  messages << "Gotowe\n" << std::flush;
  // If writing "Gotowe" fails, the status is 1 even though the file is already committed.
  return messages ? 0 : 1;
}

}  // namespace

int run(const Parsed& parsed, std::ostream& out, std::ostream& err) {
  // A usage error goes to `err` with status 1 before any file is opened.
  if (!parsed.status) return answer_usage_error(err, kProgram, parsed.status.message(), 1);
  return run(parsed.options, out, err);
}

int run(const Options& options, std::ostream& out, std::ostream& err) {
  if (options.action != ArgumentAction::run) {
    return answer_help_or_version(out, options.action, help_text(), version_text());
  }
  try {
    return pack(options, out, err);
  } catch (const std::bad_alloc&) {  // the temporary file is removed by now
    error_line(err, "out of memory");
    return 1;
  }
}

}  // namespace xv::linepack
