/*
 * Runs the command-line mode. It parses the arguments after the program name, then prints help,
 * the version or a usage error, runs the export, or returns no status so that the caller opens the
 * window. The export fills its request from the parsed options, reports progress on stderr, and
 * turns the result into exit status 0, 1 or 2.
 */
#include "tabulo/cli/command_line.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/platform/file_identity.h"
#include "sources/dictionary_export.h"
#include "tabulo/cli/cli_options.h"
#include "tabulo/cli/progress_meter.h"
#include "tabulo/report/export_message.h"

namespace xv::tabulo {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Keeps the given status unless the flush fails after a success, so output that cannot be written
// turns a 0 into a 1.
int print(std::FILE* stream, const std::string& text, int status) {
  std::fputs(text.c_str(), stream);
  if (std::fflush(stream) != 0 && status == kExitOk) return kExitFailed;
  return status;
}

int run_export(const CliOptions& options) {
  // When the dictionary goes to stdout, the result text goes to stderr.
  std::FILE* const messages = is_standard_output(options.output_path) ? stderr : stdout;
  ProgressMeter meter(stderr, ::isatty(STDERR_FILENO) == 1);
  sources::ExportRequest request;
  request.source_path = options.database_path;
  request.output_path = options.output_path;
  // An empty sort leaves the request's own default in place.
  if (!options.sort.empty()) request.sort = sources::parse_sort_order(options.sort);
  request.progress = [&meter](std::size_t done, std::size_t total) { meter.update(done, total); };
  const ExportResult result = sources::export_dictionary(request);
  meter.finish();
  // A failure of kind usage from the export itself, such as --sort for an Access database, gets
  // the same hint and status 2 as a parse error.
  if (result.status.is(StatusKind::usage)) {
    return print(stderr, "Tabulo: " + result.description() + "\nTry 'Tabulo --help'.\n",
                 kExitUsage);
  }
  if (!result.ok()) return print(stderr, export_message(result) + "\n", kExitFailed);
  // Notes and the substitution count always go to stderr, so the chosen message stream carries
  // only the result text.
  for (const std::string& note : result.notes) std::fprintf(stderr, "Tabulo: %s\n", note.c_str());
  if (result.substitutions > 0) {
    std::fprintf(stderr, "Tabulo: %s\n", substitution_note(result).c_str());
  }
  std::string report = export_message(result) + "\n";
  if (options.verbose) report += verbose_report(result);
  return print(messages, report, kExitOk);
}

}  // namespace

std::optional<int> run_command_line(int argc, char** argv) {
  // With argc 0 both ends are argv and the list is empty; otherwise the program name is skipped.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  const CliOptions options = parse_cli_options(args);
  switch (options.action) {
    case CliOptions::Action::window:
      return std::nullopt;
    case CliOptions::Action::help:
      return print(stdout, cli_help_text(), kExitOk);
    case CliOptions::Action::version:
      return print(stdout, cli_version_text() + "\n", kExitOk);
    case CliOptions::Action::usage_error:
      return print(stderr, "Tabulo: " + options.error + "\nTry 'Tabulo --help'.\n", kExitUsage);
    case CliOptions::Action::export_dictionary:
      return run_export(options);
  }
  // Reached only for a value outside the listed actions.
  return kExitUsage;
}

}  // namespace xv::tabulo
