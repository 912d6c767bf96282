/*
 * Turns parsed options into one action and an exit status. Help and version text go to out, parse
 * errors go to err, and the export runs the dictionary export with a progress meter drawn on err.
 * After an export, notes on removed leftovers come first. Then comes either a usage error, a
 * failure message, or the remaining notes followed by the success report. run() catches
 * std::bad_alloc from any action and answers it as a failure.
 */
#include "tabulo/cli/run.h"

#include <new>
#include <string>

#include "common/options.h"
#include "common/platform/atomic_file.h"
#include "common/platform/file_identity.h"
#include "common/platform/file_info.h"
#include "common/platform/ostream_file.h"
#include "sources/dictionary_export.h"
#include "tabulo/cli/progress_meter.h"
#include "tabulo/report/export_message.h"

namespace xv::tabulo {

namespace {

// Writes `text` and returns `status`, or 1 when a success cannot be written.
int print(std::ostream& stream, const std::string& text, int status) {
  stream << text << std::flush;
  // A failed stream turns only a success into kExitFailed; usage and failure statuses pass through
  // unchanged.
  if (!stream && status == kExitOk) return kExitFailed;
  return status;
}

int run_export(const Options& options, std::ostream& out, std::ostream& err) {
  // When the dictionary goes to stdout, the result text goes to stderr.
  std::ostream& messages = is_standard_output(options.output_path) ? err : out;
  ExportResult result;
  {
    // The meter lives in this inner block so that its destructor ends the progress line before any
    // message below is written to err.
    const platform::OstreamFile meter_stream(err);
    ProgressMeter meter(meter_stream.get(),
                        meter_stream.is_standard() && platform::is_terminal(meter_stream.get()));
    sources::ExportRequest request;
    request.source_path = options.database_path;
    request.output_path = options.output_path;
    // With no --sort given, request.sort keeps its default.
    if (!options.sort.empty()) request.sort = sources::parse_sort_order(options.sort);
    request.progress = [&meter](std::size_t done, std::size_t total) {
      meter.update(done, total);
      return true;
    };
    result = sources::export_dictionary(request);
  }
  // Leftover notes are written before every outcome, usage errors and failures included.
  for (const std::string& leftover : result.removed_leftovers) {
    err << "Tabulo: " << removed_leftover_note(leftover) << "\n";
  }
  // A usage status from the export itself, such as --sort for an Access database, gets the usage
  // text and status 2 rather than the failure message.
  if (result.status.is(StatusKind::usage)) {
    return print(err, usage_error_text("Tabulo", result.description()), kExitUsage);
  }
  if (!result.ok()) return print(err, export_message(result) + "\n", kExitFailed);
  // Notes and the substitution count always go to err. Only the report follows messages, so a
  // dictionary written to stdout is not mixed with them.
  for (const std::string& note : result.notes) err << "Tabulo: " << note << "\n";
  if (result.substitutions > 0) err << "Tabulo: " << substitution_note(result) << "\n";
  std::string report = export_message(result) + "\n";
  // The verbose part is appended to the same report, so it goes to the same stream as the result
  // line.
  if (options.verbose) report += verbose_report(result);
  return print(messages, report, kExitOk);
}

int run_action(const Options& options, std::ostream& out, std::ostream& err) {
  switch (options.action) {
    case Options::Action::help:
      return print(out, usage_help(), kExitOk);
    case Options::Action::version:  // "Tabulo 1.0.0" (the window's caption keeps "1.0")
      return print(out, version_line("Tabulo"), kExitOk);
    case Options::Action::export_dictionary:
      return run_export(options, out, err);
    case Options::Action::window:
      break;  // run_window_app's
  }
  return kExitUsage;
}

}  // namespace

int run(const Parsed& parsed, std::ostream& out, std::ostream& err) {
  // A parse failure is answered with status 2 before any action runs.
  if (!parsed.status)
    return print(err, usage_error_text("Tabulo", parsed.status.message()), kExitUsage);
  return run(parsed.options, out, err);
}

int run(const Options& options, std::ostream& out, std::ostream& err) {
  // Only std::bad_alloc is caught here; any other exception leaves run().
  try {
    return run_action(options, out, err);
  } catch (const std::bad_alloc&) {  // the export's temporary file is removed by now
    err << "Tabulo: out of memory\n";
    return kExitFailed;
  }
}

}  // namespace xv::tabulo
