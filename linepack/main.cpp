// linepack: packs a two-lines-per-entry text dictionary into a packed
// dictionary (.xv1). Without arguments it reads "moj.xv0" and writes
// "moj.xv1" in the working directory (the command line: cli.h).
#include <cstdio>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "common/platform/atomic_file.h"
#include "common/platform/file_identity.h"
#include "common/platform/input_file.h"
#include "linepack/cli.h"
#include "linepack/diagnostics.h"
#include "linepack/line_packer.h"

namespace {

using xv::linepack::Command;

void error_line(const std::string& message) {
  std::fprintf(stderr, "linepack: %s\n", message.c_str());
}

// Opens the input; on failure prints the not-found message on `messages`
// (stdout, unless the packed dictionary goes there) and the reason on stderr.
xv::FilePtr open_input(const std::string& path, std::FILE* messages) {
  xv::FilePtr in;
  if (const xv::Status opened = xv::open_input_file(path, in); !opened) {
    std::fprintf(messages, "Nie moge odnalezc pliku %s\n", path.c_str());
    std::fflush(messages);
    error_line(opened.message());
  }
  return in;
}

int pack(const Command& command) {
  // When the packed dictionary goes to stdout, the messages go to stderr.
  std::FILE* const messages = xv::is_standard_output(command.output) ? stderr : stdout;
  const auto in = open_input(command.input, messages);
  if (!in) return 1;
  // Replacing a name of the input would lose the input.
  if (xv::names_open_file(command.output, ::fileno(in.get()))) {
    error_line("the output " + command.output + " is the input file; give another name");
    return 1;
  }
  xv::AtomicFile out;
  if (!command.sync) out.set_durability(xv::AtomicFile::Durability::unsynced);
  if (const xv::Status opened = out.open(command.output); !opened) {
    error_line(opened.message());
    return 1;
  }

  xv::linepack::WarningLimiter limiter(command.input);
  const auto warn = [&](const xv::linepack::PackWarning& warning) {
    if (auto message = limiter.take(warning)) error_line(*message);
  };
  xv::linepack::PackOptions options;
  options.from_utf8 = command.from_utf8;
  // A file that is committed synced, then renamed, is synced as it grows;
  // with --no-sync the disk write is left to the kernel altogether.
  if (!out.temporary_path().empty() && out.durability() == xv::AtomicFile::Durability::synced) {
    options.sync_every = std::uint64_t{8} << 20;
  }
  const xv::linepack::PackResult result =
      xv::linepack::pack_lines(in.get(), command.input, out.file(), options, warn);
  for (const std::string& line : limiter.summary()) error_line(line);

  if (result.status != xv::linepack::PackResult::Outcome::ok) {
    out.discard();
    error_line(xv::linepack::describe_error(command.input, result));
    return 1;
  }
  if (const xv::Status committed = out.commit(); !committed) {
    error_line(committed.message());
    return 1;
  }
  if (auto note = xv::linepack::describe_substitutions(result)) error_line(*note);
  std::fputs("Gotowe\n", messages);
  return std::fflush(messages) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const Command command = xv::linepack::parse_command_line(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
  if (const auto status = xv::answer_without_running(command, "linepack", xv::linepack::help_text(),
                                                     xv::linepack::version_text())) {
    return *status;
  }
  try {
    return pack(command);
  } catch (const std::bad_alloc&) {  // the temporary file is removed by now
    error_line("out of memory");
    return 1;
  }
}
