/*
 * Parses Tabulo's arguments into Options and a status. The mode is decided by the arguments before
 * the first "--": if none of them asks for the command line, window_options collects the window's
 * paths around the toolkit's options. Otherwise an option table goes to parse_arguments, whose
 * result is then checked for leftover words, for the --sort value and for the two required paths.
 * A usage error always comes back with default Options.
 */
#include "tabulo/cli/options.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "common/options.h"
#include "common/toolkit_options.h"

namespace xv::tabulo {
namespace {

// The options of the command-line mode, for the did-you-mean hint.
constexpr std::string_view kKnown[] = {"--db",      "--out",  "--sort",
                                       "--verbose", "--help", "--version"};

// A bare "--" only ends the options, so it does not ask for the command line. Any "--x", even an
// unknown one, does, and its error then comes from the option parser.
bool asks_for_command_line(const std::string& arg) {
  return (arg.starts_with("--") && arg != "--") || arg == "-h" || arg == "-V";
}

// Returns default Options with the message as a usage status, so any paths read before the error
// are dropped.
Parsed usage_error(std::string message) {
  Parsed parsed;
  parsed.status = Status::usage(std::move(message));
  return parsed;
}

using Arguments = std::span<const std::string>;

// The window's paths: the arguments that are neither the toolkit's options
// nor their values, and all those after "--".
Parsed window_options(Arguments args, Arguments::iterator end_of_options) {
  Parsed parsed;
  Options& options = parsed.options;
  std::vector<std::string> paths;
  for (auto it = args.begin(); it != args.end(); ++it) {
    if (it == end_of_options) continue;  // the "--" itself
    // Only single-dash words of two or more characters before "--" count as options; a lone "-" is
    // a path.
    if (it < end_of_options && it->size() > 1 && it->front() == '-') {
      const ToolkitOption* option = toolkit_option(*it);
      if (option == nullptr) return usage_error(unknown_option_message(*it, kKnown));
      // A toolkit option that takes a value skips the next word only when that word is also before
      // "--": in "-platform -db", "-db" is the value, not an error.
      if (option->value && it + 1 < end_of_options) ++it;
    } else {
      paths.push_back(*it);
    }
  }
  // Words past the first two are an error that names the third: "a b c" reports 'c'.
  if (paths.size() > 2) {
    return usage_error("too many paths for the window: '" + paths[2] +
                       "' (it takes DATABASE and FILE)");
  }
  if (paths.size() > 0) options.database_path = paths[0];
  if (paths.size() > 1) options.output_path = paths[1];
  return parsed;
}

}  // namespace

Parsed parse_options(std::span<const std::string> args) {
  const auto end_of_options = std::find(args.begin(), args.end(), "--");
  // When no "--" is given, end_of_options is args.end(), so every argument is checked.
  if (std::none_of(args.begin(), end_of_options, asks_for_command_line)) {
    return window_options(args, end_of_options);
  }

  Parsed parsed;
  Options& options = parsed.options;
  bool database_given = false;
  bool output_given = false;
  bool sort_given = false;
  // Each spec writes into options and sets its given flag, which lets the checks below tell a
  // missing option from one given empty: "--sort=" sets sort_given with an empty value and fails
  // as not ''.
  const OptionSpec table[] = {
      OptionSpec::with_value("--db", &options.database_path, "a path", true, &database_given),
      OptionSpec::with_value("--out", &options.output_path, "a path", true, &output_given),
      OptionSpec::with_value("--sort", &options.sort, "general or polish", false, &sort_given),
      OptionSpec::flag("--verbose", &options.verbose),
  };
  const ParsedArguments arguments = parse_arguments(args, table);
  // Help and version win over errors in the other arguments, and "-h --db a" still fills the
  // database path.
  if (arguments.action != ArgumentAction::run) {
    options.action =
        arguments.action == ArgumentAction::help ? Options::Action::help : Options::Action::version;
    return parsed;
  }
  // Errors found while reading, such as an unknown option or a repeated --db, are reported before
  // any value is checked.
  if (!arguments.status) return usage_error(arguments.status.message());
  // A leftover word is any positional, including those after "--": "--db a.mdb -- --out b.xv1"
  // reports '--out'.
  if (!arguments.positionals.empty()) {
    return usage_error("unexpected argument '" + arguments.positionals.front() + "'");
  }
  // The checks run in this order, so "--db a --out b --sort latin" reports the sort, and a line
  // with neither path reports --db.
  if (sort_given && options.sort != "general" && options.sort != "polish") {
    return usage_error("--sort takes general or polish, not '" + options.sort + "'");
  }
  if (!database_given) return usage_error("--db PATH is missing");
  if (!output_given) return usage_error("--out PATH is missing");
  options.action = Options::Action::export_dictionary;
  return parsed;
}

std::string usage_help() {
  return "Usage: Tabulo [DATABASE [FILE]]         open the window\n"
         "       Tabulo --db DATABASE --out FILE  export without a window\n"
         "       Tabulo --help | --version\n"
         "\n"
         "Exports the table Dictionary of an MS Access database (.mdb or .accdb),\n"
         "sorted by its column Title, into a packed dictionary (.xv1) for keyindex:\n"
         "one record of TitleLexon and TextLexon per row, in Windows-1250.\n"
         "The table may also be an SQLite database's (.sqlite .sqlite3 .db), a\n"
         "CSV or TSV file's (.csv .tsv, a header row naming the columns) or a\n"
         "spreadsheet's (.ods .xlsx: the sheet Dictionary, else the first); the\n"
         "headwords of a dictd (.index) or StarDict (.ifo) dictionary are rows too.\n"
         "\n"
         "  --db DATABASE  the database or dictionary to read (never written)\n"
         "  --out FILE     the .xv1 file to write; it is replaced only when the\n"
         "                 export succeeds\n"
         "  --sort ORDER   general (the default) or polish: the order of Title\n"
         "                 for every source but Access, which keeps its own\n"
         "  --verbose      also show what the source says about itself\n"
         "  -h, --help     show this help\n"
         "  -V, --version  show the version\n"
         "  --             end of the options: the paths after it may start with '-'\n"
         "\n"
         "The window's boxes hold DATABASE and FILE when they are given (otherwise\n"
         "~/lexon.mdb and ~/moj.xv1). The window needs a display (X11 or Wayland);\n"
         "without one Tabulo says so and exits with status 2: export with --db and\n"
         "--out instead. Qt's own single-dash options (-platform offscreen, -style\n"
         "NAME, ...) go to the window toolkit; any other single-dash argument is\n"
         "an error.\n"
         "\n"
         "Exit status: 0 done, 1 the export failed (the error is on standard error),\n"
         "2 wrong arguments, or no display for the window.\n";
}

}  // namespace xv::tabulo
