/*
 * Carries out a parsed xv2tool command. run(Parsed) turns a usage error into its message and hint
 * with status 2; otherwise run(Options) dispatches on the action to one handler and catches
 * std::bad_alloc as an out-of-memory report. Each file handler opens the index through open_index,
 * does all of its reading, and only then calls changed_underfoot, so nothing is printed from a
 * file that changed size meanwhile. Results go to `out`, and diagnostics prefixed "xv2tool: " go
 * to `err`.
 */
#include "xv2tool/run.h"

#include <cerrno>
#include <new>
#include <optional>
#include <string_view>

#include "common/cp1250.h"
#include "common/options.h"
#include "common/platform/atomic_file.h"
#include "common/platform/file_identity.h"
#include "common/status.h"
#include "format/dictionary_diff_text.h"
#include "format/folding.h"
#include "format/key_index_verify.h"
#include "format/key_index_view.h"
#include "format/packed_record.h"
#include "xv2tool/diff.h"
#include "xv2tool/info.h"
#include "xv2tool/unpack.h"
#include "xv2tool/word_keys.h"

namespace xv::xv2tool {

namespace {

// The hint names `command` when it is not empty: "lookup" gives "Try 'xv2tool lookup --help'.",
// and "" gives "Try 'xv2tool --help'.".
int usage(std::ostream& err, const std::string& message, std::string_view command) {
  err << usage_error_text("xv2tool", message, command);
  return kExitUsage;
}

using format::KeyIndexView;
using format::Problem;

// Opens the file (mapped, read lazily) and checks that it is a key index
// file at all.
std::optional<KeyIndexView> open_index(const std::string& path, std::ostream& err,
                                       bool require_key_index) {
  // `require_key_index` is false only for verify. With true, a file whose header is not a key
  // index is refused here; verify instead gets a view and reports the bad header word as one of
  // its problems.
  KeyIndexView::OpenResult opened = KeyIndexView::open(path, require_key_index);
  // The reason is written here, so each caller only returns kExitBadFile when the view is empty.
  if (!opened) err << "xv2tool: " << opened.error.status.message() << "\n";
  return std::move(opened.view);
}

// True (with the message written) when the file changed size while it was
// read: nothing read from it is shown.
bool changed_underfoot(const KeyIndexView& view, std::ostream& err) {
  // This is checked after all reading is done, so a size change during any read is caught.
  if (!view.changed_while_open()) return false;
  err << "xv2tool: " << view.changed_message() << "\n";
  return true;
}

void report_problem(std::ostream& err, const std::string& path, const Problem& p) {
  err << "xv2tool: " << path << ": offset " << p.offset << ": " << p.message << "\n";
}

// Gathers the facts first, then checks for a size change, and only then prints them, so a file
// that changed gives status 1 with nothing on `out`.
int run_info(const Options& command, std::ostream& out, std::ostream& err) {
  const auto view = open_index(command.file, err, true);
  if (!view) return kExitBadFile;
  const IndexInfo info = gather_info(*view);
  if (changed_underfoot(*view, err)) return kExitBadFile;
  // `codeset` decides how the labels are encoded; it is the locale's character set, not an
  // argument.
  out << format_info(info, command.codeset);
  return kExitOk;
}

int run_verify(const Options& command, std::ostream& out, std::ostream& err) {
  const auto view = open_index(command.file, err, false);
  if (!view) return kExitBadFile;
  // Verify problems go to `out`, not `err`, because they are the command's result.
  const format::VerifyReport report = format::verify(*view);
  if (changed_underfoot(*view, err)) return kExitBadFile;
  for (const Problem& p : report.problems) {
    out << "offset " << p.offset << ": " << p.message << "\n";
  }
  // The report can count more problems than it lists; with a total of 25 and 20 listed, this
  // prints "... and 5 more problems".
  if (report.total > report.problems.size()) {
    out << "... and " << report.total - report.problems.size() << " more problems\n";
  }
  if (report.sound()) {
    out << command.file << ": sound (" << view->header().record_count << " records, "
        << view->node_count() << " nodes)\n";
    return kExitOk;
  }
  // Singular for exactly one problem, as in "bad.xv2: 1 problem"; a file that is not sound gives
  // status 1.
  out << command.file << ": " << report.total << (report.total == 1 ? " problem" : " problems")
      << "\n";
  return kExitBadFile;
}

// Titles and texts for the terminal: UTF-8 with tab, line ends and backslash
// escaped, as diff shows them.
std::string shown(std::string_view cp1250, bool raw) {
  // --raw passes the Windows-1250 bytes through unchanged, so a tab or line end in a field is
  // printed as it is.
  if (raw) return std::string(cp1250);
  std::string utf8;
  cp1250_to_utf8(cp1250, utf8);
  // After conversion, a tab in "cat\tkitten" is shown as the two characters backslash and t, which
  // keeps one entry per tab-separated line.
  return format::escape_fields(utf8);
}

int run_lookup(const Options& command, std::ostream& out, std::ostream& err) {
  const bool prefix = command.prefix;
  const bool raw = command.raw;
  std::string digits;
  if (command.word) {
    const WordKeys keys = word_keys(*command.word);
    // A word holding a character on no phone key, such as '-' in "żó-w", is a usage error with
    // status 2 and the lookup hint.
    if (keys.status.is(StatusKind::usage)) return usage(err, keys.status.message(), "lookup");
    if (!keys.status) {  // a word that searches nothing: nothing listed, as for no entries
      err << "xv2tool: " << keys.status.message() << "\n";
      return kExitBadFile;
    }
    // A nonzero stop_column means folding ended the word early; the search still runs on the part
    // that has keys, and the cut is reported on `err`.
    if (keys.stop_column != 0) err << "xv2tool: " << describe_search(keys) << "\n";
    digits = keys.digits;
  } else {
    // Only the keys 2 to 9 are accepted, so "5210" and "23a" are usage errors. An empty string
    // passes and searches with no digits.
    const auto d = format::digits_from_keys(command.keys);
    if (!d) {
      return usage(err, "the keys \"" + command.keys + "\" are not phone keys 2 to 9", "lookup");
    }
    digits = *d;
  }

  // The file is opened only after the keys are checked, so a bad argument is reported without
  // reading the file.
  const auto view = open_index(command.file, err, true);
  if (!view) return kExitBadFile;
  const format::Candidates result =
      prefix ? format::find_prefix(*view, digits) : format::find_exact(*view, digits);
  if (changed_underfoot(*view, err)) return kExitBadFile;
  for (const format::IndexRecord& r : result.entries) {
    out << r.record_number << '\t' << shown(r.title, raw) << '\t' << shown(r.text, raw) << '\n';
  }
  // This line is written only when nothing was found and nothing was damaged. The status stays 0,
  // so finding no entries is not an error.
  if (result.entries.empty() && result.damage.empty()) {
    err << "xv2tool: no entries with the keys "
        << (digits.empty() ? std::string("(none)") : format::keys_from_digits(digits))
        << (prefix ? " or keys beginning with them" : "") << "\n";
  }
  for (const Problem& p : result.damage) report_problem(err, command.file, p);
  // Entries found before any damage are still printed, but any damage makes the status 1.
  return result.damage.empty() ? kExitOk : kExitBadFile;
}

int run_unpack(const Options& command, std::ostream& out, std::ostream& err) {
  const auto view = open_index(command.file, err, true);
  if (!view) return kExitBadFile;
  // Replacing a name of the input would lose it.
  if (same_file(command.file, command.output)) {
    err << "xv2tool: the output " << command.output << " is the input file; give another name\n";
    return kExitBadFile;
  }
  // Only commit() puts the records under the output name; each return before it reports that the
  // output was not written.
  AtomicFile output;
  if (const Status opened = output.open(command.output); !opened) {
    err << "xv2tool: " << opened.message() << "\n";
    return kExitBadFile;
  }
  // Leftover temporary files of earlier runs, removed while opening, are each reported on `err`.
  for (const std::string& leftover : output.removed_leftovers()) {
    err << "xv2tool: " << removed_leftover_note(leftover) << "\n";
  }
  std::FILE* const records = output.stream();
  // A null stream means the output could not be set up; the file's status holds the reason.
  if (records == nullptr) {
    err << "xv2tool: " << output.status().message() << "\n";
    return kExitBadFile;
  }
  Status written;  // why a write stopped the unpacking, with the errno of that write
  const auto problem = unpack(*view, [&](std::string_view title, std::string_view text) {
    errno = 0;  // a stream can fail without a system call failing now
    if (write_packed_record(records, title, text)) return true;
    // Taken straight after the failed write, so the message carries that write's errno.
    written = Status::from_errno("cannot write", command.output);
    return false;
  });
  // Damage and a size change both end the run before commit, so the output name is never given the
  // partial records.
  if (problem || changed_underfoot(*view, err)) {
    if (problem) report_problem(err, command.file, *problem);
    err << "xv2tool: " << command.output << " was not written\n";
    return kExitBadFile;
  }
  // A failed write is checked only after damage, so when both happen, the damage is what gets
  // reported.
  if (!written) {
    err << "xv2tool: " << written.message() << "\n";
    return kExitBadFile;
  }
  // The output appears under its name only when commit succeeds; a failure here still gives status
  // 1.
  if (const Status committed = output.commit(); !committed) {
    err << "xv2tool: " << committed.message() << "\n";
    return kExitBadFile;
  }
  // When the records went to stdout, the note goes to stderr.
  (output.writes_standard_output() ? err : out)
      << "Wrote " << view->header().record_count << " records to " << command.output << "\n";
  return kExitOk;
}

int run_command(const Options& options, std::ostream& out, std::ostream& err) {
  switch (options.action) {
    case Options::Action::help:
      out << options.help_text;
      return kExitOk;
    case Options::Action::version:
      out << version_line("xv2tool");
      return kExitOk;
    case Options::Action::info:
      return run_info(options, out, err);
    case Options::Action::verify:
      return run_verify(options, out, err);
    case Options::Action::lookup:
      return run_lookup(options, out, err);
    case Options::Action::unpack:
      return run_unpack(options, out, err);
    case Options::Action::diff:
      return run_diff(
          {options.file, options.output, options.summary, options.key_lists, options.raw}, out, err,
          options.codeset);
  }
  // Reached only for an action value outside the enumerators, since each case returns.
  return kExitUsage;
}

}  // namespace

int run(const Parsed& parsed, std::ostream& out, std::ostream& err) {
  // `parsed.options.command` holds the command even for a usage error, so the hint can name it.
  if (!parsed.status) return usage(err, parsed.status.message(), parsed.options.command);
  return run(parsed.options, out, err);
}

int run(const Options& options, std::ostream& out, std::ostream& err) {
  try {
    return run_command(options, out, err);
  } catch (const std::bad_alloc&) {  // an unpacked file's temporary is removed by now
    err << "xv2tool: out of memory\n";
    return kExitBadFile;
  }
}

}  // namespace xv::xv2tool
