/*
 * Turns the program's arguments into CliOptions. With no double-dash option, -h or -V before the
 * first "--", the arguments are the window's paths, with Qt's single-dash options let through;
 * otherwise they are a command-line export, help or version request. Every error comes back as a
 * usage_error action with its message, and help or version win over a missing --db or --out.
 */
#include "tabulo/cli/cli_options.h"

#include <algorithm>

#include "common/xv_version.h"

namespace xv::tabulo {

namespace {

// One such argument chooses command-line parsing, so "Tabulo --verbose x.mdb" fails on the
// unexpected argument 'x.mdb' instead of opening the window.
bool asks_for_command_line(const std::string& arg) {
  return (arg.rfind("--", 0) == 0 && arg != "--") || arg == "-h" || arg == "-V";
}

CliOptions usage_error(std::string what) {
  CliOptions options;
  options.action = CliOptions::Action::usage_error;
  options.error = std::move(what);
  return options;
}

using Arguments = std::vector<std::string>;

// The window toolkit's own single-dash options (Qt's, and those of its X11
// platform), which it takes out of the arguments when the window starts;
// `value`: the next argument is its value.
struct ToolkitOption {
  std::string_view name;
  // True when the next argument is the option's value, as in "-platform offscreen".
  bool value;
};
constexpr ToolkitOption kToolkitOptions[] = {
    {"-platform", true},
    {"-platformpluginpath", true},
    {"-platformtheme", true},
    {"-plugin", true},
    {"-qwindowgeometry", true},
    {"-geometry", true},
    {"-qwindowtitle", true},
    {"-title", true},
    {"-qwindowicon", true},
    {"-icon", true},
    {"-style", true},
    {"-stylesheet", true},
    {"-session", true},
    {"-display", true},
    {"-name", true},
    {"-visual", true},
    {"-ncols", true},
    {"-cmap", true},
    {"-reverse", false},
    {"-widgetcount", false},
    {"-nograb", false},
    {"-dograb", false},
    {"-sync", false},
};

// The toolkit option `arg` names, if any ("-style=fusion" and
// "-qmljsdebugger=..." carry their value).
const ToolkitOption* toolkit_option(std::string_view arg) {
  // An attached value can be anything, so these options match by prefix and share one entry whose
  // value flag is false, and no following argument is skipped.
  if (arg.starts_with("-style=") || arg.starts_with("-stylesheet=") ||
      arg.starts_with("-qmljsdebugger=")) {
    static constexpr ToolkitOption kAttached{"", false};
    return &kAttached;
  }
  for (const ToolkitOption& option : kToolkitOptions) {
    if (option.name == arg) return &option;
  }
  return nullptr;
}

// The hint is given only when adding one dash gives a known option: "-db" gets "did you mean
// '--db'?", while "-verbose=1" gets no hint.
std::string unknown_option(const std::string& arg) {
  std::string message = "unknown option '" + arg + "'";
  for (const std::string_view known :
       {"--db", "--out", "--sort", "--verbose", "--help", "--version"}) {
    if ("-" + arg == known) message.append("; did you mean '").append(known).append("'?");
  }
  return message;
}

// The window's paths: the arguments that are not the toolkit's, and all
// those after "--".
CliOptions window_options(const Arguments& args, Arguments::const_iterator end_of_options) {
  CliOptions options;
  std::vector<std::string> paths;
  for (auto it = args.begin(); it != args.end(); ++it) {
    // Only the first "--" is skipped; any later "--" is taken as a path.
    if (it == end_of_options) continue;  // the "--" itself
    // A lone "-" is a path.
    if (it < end_of_options && it->size() > 1 && it->front() == '-') {
      const ToolkitOption* option = toolkit_option(*it);
      if (option == nullptr) return usage_error(unknown_option(*it));
      options.toolkit_arguments = true;
      // A value option that comes last before "--" or the end skips nothing, so "-style --" still
      // ends the options.
      if (option->value && it + 1 < end_of_options) ++it;
    } else {
      paths.push_back(*it);
    }
  }
  // The paths stay unset and are not counted, however many were found.
  if (options.toolkit_arguments) return options;  // the paths are not known yet
  // Given "a b c", the message names "c", the first path too many.
  if (paths.size() > 2) {
    return usage_error("too many paths for the window: '" + paths[2] +
                       "' (it takes DATABASE and FILE)");
  }
  if (paths.size() > 0) options.database_path = paths[0];
  if (paths.size() > 1) options.output_path = paths[1];
  return options;
}

}  // namespace

CliOptions parse_cli_options(const std::vector<std::string>& args) {
  // find gives args.end() when there is no "--". Only the arguments before it decide the mode, so
  // "-- --db" opens the window with "--db" as its database path.
  const auto end_of_options = std::find(args.begin(), args.end(), "--");
  if (std::none_of(args.begin(), end_of_options, asks_for_command_line)) {
    return window_options(args, end_of_options);
  }

  CliOptions options;
  bool help = false;
  bool version = false;
  bool have_db = false;
  bool have_out = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Here the paths come through --db and --out, so "--" must be the last argument.
    if (arg == "--") {
      if (i + 1 < args.size()) return usage_error("unexpected argument '" + args[i + 1] + "'");
      break;
    }
    if (arg == "--help" || arg == "-h") {
      help = true;
      continue;
    }
    if (arg == "--version" || arg == "-V") {
      version = true;
      continue;
    }
    if (arg == "--verbose") {
      options.verbose = true;
      continue;
    }
    std::string name = arg;
    std::string value;
    bool has_value = false;
    // Only a double-dash argument splits, at its first '=': "--db=a=b" gives the value "a=b",
    // while "-h=1" stays whole and is reported as unknown.
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    if (name != "--db" && name != "--out" && name != "--sort") {
      if (arg.rfind("-", 0) == 0) return usage_error(unknown_option(arg));
      return usage_error("unexpected argument '" + arg + "'");
    }
    // Without '=', the next argument is taken as the value even when it starts with '-': "--db
    // --out" sets the database path to "--out".
    if (!has_value) {
      if (i + 1 >= args.size()) {
        return usage_error(name +
                           (name == "--sort" ? " needs general or polish" : " needs a path"));
      }
      value = args[++i];
    }
    // --sort may repeat, and its last value wins, unlike --db and --out.
    if (name == "--sort") {
      if (value != "general" && value != "polish") {
        return usage_error("--sort takes general or polish, not '" + value + "'");
      }
      options.sort = value;
      continue;
    }
    // seen refers to have_db or have_out, so setting it records the path given.
    bool& seen = name == "--db" ? have_db : have_out;
    if (seen) return usage_error(name + " is given twice");
    seen = true;
    (name == "--db" ? options.database_path : options.output_path) = value;
  }
  // "--version --help" shows help, and "--help" alone needs no --db or --out; errors found in the
  // loop have already returned.
  if (help) {
    options.action = CliOptions::Action::help;
  } else if (version) {
    options.action = CliOptions::Action::version;
  } else if (!have_db || !have_out) {
    return usage_error(!have_db ? "--db PATH is missing" : "--out PATH is missing");
  } else {
    options.action = CliOptions::Action::export_dictionary;
  }
  return options;
}

std::string cli_version_text() { return std::string("Tabulo ") + xv::kVersionFull; }

std::string cli_help_text() {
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
