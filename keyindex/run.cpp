#include "keyindex/run.h"

#include <cstdio>
#include <new>
#include <string>

#include "common/options.h"
#include "common/platform/atomic_file.h"
#include "common/platform/file_info.h"
#include "common/platform/ostream_file.h"
#include "common/platform/terminal.h"
#include "common/standard_answers.h"
#include "keyindex/conversion.h"
#include "keyindex/label.h"

#ifndef KEYINDEX_CONTACT_LINK
#error "KEYINDEX_CONTACT_LINK must be set by the build"
#endif

namespace xv::keyindex {
namespace {

constexpr const char* kProgram = "keyindex";

// The console text is written often and in small pieces: stdout gets a
// buffer of its own, small on a terminal (the progress line shows soon
// enough), large into a file or a pipe. It lives to the end of the process,
// so that what exit() flushes is still in it.
void buffer_stdout() {
  static char buffer[1 << 16];
  const std::size_t size = platform::is_terminal(stdout) ? 1 << 12 : 1 << 16;
  std::setvbuf(stdout, buffer, _IOFBF, size);
}

// One line "keyindex: MESSAGE" on `err`, after what `console` holds so far.
void say(std::FILE* console, std::ostream& err, const std::string& message) {
  std::fflush(console);
  err << (std::string(kProgram) + ": " + message + "\n") << std::flush;
}

}  // namespace

int run(const Parsed& parsed, std::ostream& out, std::ostream& err) {
  if (!parsed.status) return answer_usage_error(err, kProgram, parsed.status.message(), 1);
  return run(parsed.options, out, err);
}

int run(const Options& options, std::ostream& out, std::ostream& err) {
  if (options.action != ArgumentAction::run) {
    return answer_help_or_version(out, options.action, help_text(),
                                  version_text(KEYINDEX_CONTACT_LINK));
  }
  platform::OstreamFile console(out);
  platform::OstreamFile diagnostics(err);
  if (console.get() == stdout) buffer_stdout();

  ConversionOptions conversion;
  conversion.contact_link = KEYINDEX_CONTACT_LINK;
  conversion.sync = options.sync;
  conversion.console = console.get();
  conversion.diagnostics = diagnostics.get();
  conversion.utf8_terminal = platform::locale_takes_utf8();

  bool failed = false;
  bool staging_removed = true;
  for (const Pair& pair : options.pairs) {
    const HeaderLabel label = header_label(pair.label);
    if (!label.status) {
      say(console.get(), err, label.status.message());
      failed = true;
      continue;
    }
    if (const auto note = base_name_note(pair.base_name)) say(console.get(), err, *note);
    ConversionResult result;
    try {
      result = convert_dictionary(label.bytes, pair.base_name, conversion);
    } catch (const std::bad_alloc&) {  // its files are removed by now
      result.status = Status::io("out of memory converting " + pair.base_name);
    }
    for (const std::string& leftover : result.removed_leftovers) {
      say(console.get(), err, removed_leftover_note(leftover));
    }
    if (!result.status) {
      say(console.get(), err, result.status.message());
      failed = true;
    }
    if (!result.staging_removal) say(console.get(), err, result.staging_removal.message());
    // The last pair's staging file decides.
    staging_removed = result.staging_removal.ok();
  }
  std::fflush(console.get());
  if (options.unpaired) {
    err << usage_error_text(kProgram, unpaired_error(*options.unpaired)) << std::flush;
    failed = true;
  }
  if (failed) return 1;
  return staging_removed ? 0 : 255;
}

}  // namespace xv::keyindex
