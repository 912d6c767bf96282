#include "cli_options.h"

#include "xv_version.h"

namespace xv::tabulo {

namespace {

bool asks_for_command_line(const std::string& arg) {
  return arg.rfind("--", 0) == 0 || arg == "-h" || arg == "-V";
}

CliOptions usage_error(std::string what) {
  CliOptions options;
  options.action = CliOptions::Action::usage_error;
  options.error = std::move(what);
  return options;
}

}  // namespace

CliOptions parse_cli_options(const std::vector<std::string>& args) {
  bool command_line = false;
  for (const auto& arg : args) command_line = command_line || asks_for_command_line(arg);
  if (!command_line) return {};

  CliOptions options;
  bool help = false;
  bool version = false;
  bool have_db = false;
  bool have_out = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
      continue;
    }
    if (arg == "--version" || arg == "-V") {
      version = true;
      continue;
    }
    std::string name = arg;
    std::string value;
    bool has_value = false;
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    if (name != "--db" && name != "--out") {
      if (arg.rfind("-", 0) == 0) return usage_error("unknown option " + arg);
      return usage_error("unexpected argument " + arg);
    }
    if (!has_value) {
      if (i + 1 >= args.size()) return usage_error(name + " needs a path");
      value = args[++i];
    }
    bool& seen = name == "--db" ? have_db : have_out;
    if (seen) return usage_error(name + " is given twice");
    seen = true;
    (name == "--db" ? options.database_path : options.output_path) = value;
  }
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

std::string cli_version_text() {
  return std::string("Tabulo ") + xv::kVersion;
}

std::string cli_help_text() {
  return "Usage: Tabulo                          open the window\n"
         "       Tabulo --db DATABASE --out FILE  export without a window\n"
         "       Tabulo --help | --version\n"
         "\n"
         "Exports the table Dictionary of an MS Access database (.mdb or .accdb),\n"
         "sorted by its column Title, into a packed dictionary (.xv1) for keyindex:\n"
         "one record of TitleLexon and TextLexon per row, in Windows-1250.\n"
         "\n"
         "  --db DATABASE  the Access database to read\n"
         "  --out FILE     the .xv1 file to write; it is replaced only when the\n"
         "                 export succeeds\n"
         "  -h, --help     show this help\n"
         "  -V, --version  show the version\n"
         "\n"
         "Exit status: 0 done, 1 the export failed (the error is on standard error),\n"
         "2 wrong arguments.\n";
}

}  // namespace xv::tabulo
