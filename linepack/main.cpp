// linepack: packs a two-lines-per-entry text dictionary into a packed
// dictionary (.xv1). Without arguments it reads "moj.xv0" and writes
// "moj.xv1" in the working directory (the command line: cli.h).
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "atomic_file.h"
#include "cli.h"
#include "diagnostics.h"
#include "input_file.h"
#include "line_packer.h"
#include "platform/writable_file.h"

namespace {

using xv::linepack::Command;

void error_line(const std::string& message) {
  std::fprintf(stderr, "linepack: %s\n", message.c_str());
}

// Opens the input; on failure prints the not-found message on stdout and the
// reason on stderr.
xv::FilePtr open_input(const std::string& path) {
  int error_number = 0;
  xv::FilePtr in = xv::open_input_file(path, error_number);
  if (!in) {
    std::printf("Nie moge odnalezc pliku %s\n", path.c_str());
    std::fflush(stdout);
    error_line(xv::system_error_message("cannot open", path, error_number));
  }
  return in;
}

// True when `output` names the file `in` reads: replacing it would lose the input.
bool same_file(std::FILE* in, const std::string& output) {
  struct stat in_status {}, out_status {};
  return ::fstat(::fileno(in), &in_status) == 0 && ::stat(output.c_str(), &out_status) == 0 &&
         in_status.st_dev == out_status.st_dev && in_status.st_ino == out_status.st_ino;
}

int pack(const Command& command) {
  const auto in = open_input(command.input);
  if (!in) return 1;
  if (same_file(in.get(), command.output)) {
    error_line("the output " + command.output + " is the input file; give another name");
    return 1;
  }
  xv::AtomicFile out;
  if (!command.sync) out.set_durability(xv::AtomicFile::Durability::unsynced);
  if (!out.open(command.output)) {
    error_line(out.error());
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
  // The output is written by its descriptor only, never through the stream.
  xv::platform::DescriptorFile out_file(::fileno(out.stream()));
  const xv::linepack::PackResult result =
      xv::linepack::pack_lines(in.get(), out_file, options, warn);
  for (const std::string& line : limiter.summary()) error_line(line);

  if (result.status != xv::linepack::PackResult::Status::ok) {
    out.discard();
    error_line(xv::linepack::describe_error(command.input, command.output, result));
    return 1;
  }
  if (!out.commit()) {
    error_line(out.error());
    return 1;
  }
  if (auto note = xv::linepack::describe_substitutions(result)) error_line(*note);
  std::printf("Gotowe\n");
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const Command command = xv::linepack::parse_command_line(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
  if (const auto status = xv::answer_without_running(command, "linepack", xv::linepack::help_text(),
                                                     xv::linepack::version_text())) {
    return *status;
  }
  return pack(command);
}
