#include "cli.h"

#include <cerrno>
#include <optional>
#include <string_view>

#include "atomic_file.h"
#include "cp1250.h"
#include "format/folding.h"
#include "format/key_index_verify.h"
#include "format/key_index_view.h"
#include "format/packed_record.h"
#include "info.h"
#include "unpack.h"

#ifndef XV2TOOL_VERSION
#define XV2TOOL_VERSION "unknown"
#endif

namespace xv::xv2tool {

namespace {

constexpr std::string_view kMainHelp =
    "Usage: xv2tool COMMAND [OPTIONS] FILE.xv2 ...\n"
    "Reads key index files (.xv2), the dictionaries the phone looks up by keys.\n"
    "\n"
    "Commands:\n"
    "  info FILE.xv2                    header fields and trie statistics\n"
    "  verify FILE.xv2                  check every structural rule; exit 1 if unsound\n"
    "  lookup FILE.xv2 KEYS             entries typed with the phone keys KEYS (2-9)\n"
    "  lookup FILE.xv2 --word WORD      entries typed like WORD\n"
    "  unpack FILE.xv2 OUT.xv1          the records back as a packed dictionary\n"
    "\n"
    "Options:\n"
    "  -h, --help       show this help (also: xv2tool COMMAND --help)\n"
    "  -V, --version    show the version\n"
    "\n"
    "Exit status: 0 success, 1 a file that cannot be read or is not sound,\n"
    "2 a usage error.\n";

constexpr std::string_view kInfoHelp =
    "Usage: xv2tool info FILE.xv2\n"
    "Shows the label, contact link, record count, index mode, the three section\n"
    "offsets, the file size, the number of nodes and leaves, the records without\n"
    "key digits, the records not in the trie (dropped duplicates) and the length\n"
    "of the longest collision chain.\n";

constexpr std::string_view kVerifyHelp =
    "Usage: xv2tool verify FILE.xv2\n"
    "Checks the header, the offset table and record area, and the node table\n"
    "(links, collision chains, and that every leaf's title gives the keys of its\n"
    "place in the trie). Prints each problem with its file offset.\n"
    "Exit status 0 when the file is sound, 1 otherwise.\n";

constexpr std::string_view kLookupHelp =
    "Usage: xv2tool lookup [--prefix] [--raw] FILE.xv2 KEYS\n"
    "       xv2tool lookup [--prefix] [--raw] FILE.xv2 --word WORD\n"
    "Lists the entries whose titles are typed with exactly the phone keys KEYS\n"
    "(digits 2-9, e.g. 5239), in the order the phone lists them. --word WORD\n"
    "(UTF-8) takes the keys of WORD instead.\n"
    "\n"
    "  --prefix     also the entries whose keys begin with KEYS, sorted by keys\n"
    "               (shorter first); entries with the same keys in record order\n"
    "  --raw        print titles and texts as their Windows-1250 bytes, unescaped\n"
    "\n"
    "Each entry is one line: record number, title and text, separated by tabs.\n"
    "Without --raw, titles and texts are UTF-8 and a tab, line feed, carriage\n"
    "return or backslash in them is written as \\t, \\n, \\r or \\\\.\n";

constexpr std::string_view kUnpackHelp =
    "Usage: xv2tool unpack FILE.xv2 OUT.xv1\n"
    "Writes the records of FILE.xv2, in record order, as the packed dictionary\n"
    "OUT.xv1 (replaced only when complete).\n";

int usage(std::ostream& err, const std::string& message, std::string_view command) {
  err << "xv2tool: " << message << "\n";
  err << "Try 'xv2tool " << (command.empty() ? "" : std::string(command) + " ") << "--help'.\n";
  return kExitUsage;
}

bool wants_help(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

using format::KeyIndexView;
using format::Problem;

// Opens the file (mapped, read lazily) and checks that it is a key index
// file at all.
std::optional<KeyIndexView> open_index(const std::string& path, std::ostream& err,
                                       bool require_key_index) {
  KeyIndexView::OpenResult opened = KeyIndexView::open(path, require_key_index);
  if (!opened) err << "xv2tool: " << opened.error.message << "\n";
  return std::move(opened.view);
}

// True (with the message written) when the file changed size while it was
// read: nothing read from it is shown.
bool changed_underfoot(const KeyIndexView& view, std::ostream& err) {
  if (!view.changed_while_open()) return false;
  err << "xv2tool: " << view.changed_message() << "\n";
  return true;
}

void report_problem(std::ostream& err, const std::string& path, const Problem& p) {
  err << "xv2tool: " << path << ": offset " << p.offset << ": " << p.message << "\n";
}

int run_info(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) return usage(err, "info takes one file", "info");
  const auto view = open_index(args[0], err, true);
  if (!view) return kExitBadFile;
  const IndexInfo info = gather_info(*view);
  if (changed_underfoot(*view, err)) return kExitBadFile;
  out << format_info(info);
  return kExitOk;
}

int run_verify(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) return usage(err, "verify takes one file", "verify");
  const auto view = open_index(args[0], err, false);
  if (!view) return kExitBadFile;
  const format::VerifyReport report = format::verify(*view);
  if (changed_underfoot(*view, err)) return kExitBadFile;
  for (const Problem& p : report.problems) {
    out << "offset " << p.offset << ": " << p.message << "\n";
  }
  if (report.total > report.problems.size()) {
    out << "... and " << report.total - report.problems.size() << " more problems\n";
  }
  if (report.sound()) {
    out << args[0] << ": sound (" << view->header().record_count << " records, "
        << view->node_count() << " nodes)\n";
    return kExitOk;
  }
  out << args[0] << ": " << report.total << (report.total == 1 ? " problem" : " problems")
      << "\n";
  return kExitBadFile;
}

// Titles and texts for the terminal: UTF-8 with tab, line ends and backslash escaped.
std::string shown(std::string_view cp1250, bool raw) {
  if (raw) return std::string(cp1250);
  std::string utf8;
  cp1250_to_utf8(cp1250, utf8);
  std::string escaped;
  for (const char c : utf8) {
    switch (c) {
      case '\t': escaped += "\\t"; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      case '\\': escaped += "\\\\"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

int run_lookup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool prefix = false;
  bool raw = false;
  std::optional<std::string> word;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--prefix") {
      prefix = true;
    } else if (a == "--raw") {
      raw = true;
    } else if (a == "--word") {
      if (i + 1 == args.size()) return usage(err, "--word needs a word", "lookup");
      word = args[++i];
    } else if (a.starts_with("--word=")) {
      word = a.substr(7);
    } else if (a.starts_with("-") && a.size() > 1) {
      return usage(err, "unknown option '" + a + "' for lookup", "lookup");
    } else {
      positional.push_back(a);
    }
  }
  const std::size_t wanted = word ? 1 : 2;
  if (positional.size() != wanted) {
    return usage(err,
                 word ? "lookup --word takes one file" : "lookup takes a file and the keys",
                 "lookup");
  }
  std::string digits;
  if (word) {
    std::string cp1250;
    const Utf8ToCp1250Result converted = utf8_to_cp1250(*word, cp1250);
    if (converted.malformed > 0) return usage(err, "the word is not valid UTF-8", "lookup");
    const std::string folded = format::folded(cp1250);
    const auto d = format::key_digits(folded);
    if (!d) {
      std::string shown_folded;
      cp1250_to_utf8(folded, shown_folded);
      return usage(err,
                   "the word \"" + *word + "\" cannot be typed: it folds to \"" + shown_folded +
                       "\", which holds a character of no phone key (space, '-' or '.')",
                   "lookup");
    }
    digits = *d;
  } else {
    const auto d = format::digits_from_keys(positional[1]);
    if (!d) {
      return usage(err, "the keys \"" + positional[1] + "\" are not phone keys 2 to 9", "lookup");
    }
    digits = *d;
  }

  const auto view = open_index(positional[0], err, true);
  if (!view) return kExitBadFile;
  const format::Candidates result =
      prefix ? format::find_prefix(*view, digits) : format::find_exact(*view, digits);
  if (changed_underfoot(*view, err)) return kExitBadFile;
  for (const format::IndexRecord& r : result.entries) {
    out << r.record_number << '\t' << shown(r.title, raw) << '\t' << shown(r.text, raw) << '\n';
  }
  if (result.entries.empty() && result.damage.empty()) {
    err << "xv2tool: no entries with the keys "
        << (digits.empty() ? std::string("(none)") : format::keys_from_digits(digits))
        << (prefix ? " or keys beginning with them" : "") << "\n";
  }
  for (const Problem& p : result.damage) report_problem(err, positional[0], p);
  return result.damage.empty() ? kExitOk : kExitBadFile;
}

int run_unpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) return usage(err, "unpack takes a file and an output file", "unpack");
  const auto view = open_index(args[0], err, true);
  if (!view) return kExitBadFile;
  AtomicFile output;
  if (!output.open(args[1])) {
    err << "xv2tool: " << output.error() << "\n";
    return kExitBadFile;
  }
  bool stopped = false;
  const auto problem = unpack(
      *view,
      [&](std::string_view title, std::string_view text) {
        return write_packed_record(output.stream(), title, text);
      },
      &stopped);
  if (problem || changed_underfoot(*view, err)) {
    if (problem) report_problem(err, args[0], *problem);
    err << "xv2tool: " << args[1] << " was not written\n";
    return kExitBadFile;
  }
  if (stopped || !output.commit()) {
    err << "xv2tool: "
        << (stopped ? system_error_message("cannot write", args[1], errno) : output.error())
        << "\n";
    return kExitBadFile;
  }
  out << "Wrote " << view->header().record_count << " records to " << args[1] << "\n";
  return kExitOk;
}

}  // namespace

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return usage(err, "no command given", "");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    out << kMainHelp;
    return kExitOk;
  }
  if (command == "--version" || command == "-V") {
    out << "xv2tool " << XV2TOOL_VERSION << "\n";
    return kExitOk;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  struct Command {
    std::string_view name;
    std::string_view help;
    int (*run)(const std::vector<std::string>&, std::ostream&, std::ostream&);
  };
  static constexpr Command kCommands[] = {
      {"info", kInfoHelp, run_info},
      {"verify", kVerifyHelp, run_verify},
      {"lookup", kLookupHelp, run_lookup},
      {"unpack", kUnpackHelp, run_unpack},
  };
  for (const Command& c : kCommands) {
    if (command != c.name) continue;
    if (wants_help(rest)) {
      out << c.help;
      return kExitOk;
    }
    return c.run(rest, out, err);
  }
  return usage(err, "unknown command '" + command + "'", "");
}

}  // namespace xv::xv2tool
