// Parsing Tabulo's command-line options; no I/O.
//
//   Tabulo [DATABASE [FILE]]          the window, its two boxes filled with
//                                     the paths given (the defaults otherwise)
//   Tabulo --db SOURCE --out FILE [--sort general|polish] [--verbose]
//                                     the export without a window
//   Tabulo --help | --version
//
// Any argument starting with "--" (or -h, -V) before a "--" asks for the
// command line. The window toolkit's own single-dash options (-platform
// offscreen, -style NAME, ...) are left to it: it takes them out of the
// arguments when the window starts. Any other argument that starts with '-'
// before a "--" is a usage error ("-db" is not "--db"). "--" ends the
// options: what follows it are paths.
#pragma once

#include <string>
#include <vector>

namespace xv::tabulo {

struct CliOptions {
  enum class Action { window, export_dictionary, help, version, usage_error };
  Action action = Action::window;
  std::string database_path;  // for the window: empty keeps the box's default
  std::string output_path;
  std::string sort;      // --sort: "general" or "polish"; empty: the source's own
  bool verbose = false;  // --verbose: say what the source holds beside the result
  // window: single-dash arguments for the toolkit were given. Their values
  // cannot be told from paths until the toolkit has taken them out, so the
  // paths are left empty (parse again after that).
  bool toolkit_arguments = false;
  std::string error;  // for usage_error: what is wrong, one line
};

// `args` are the arguments after the program name.
CliOptions parse_cli_options(const std::vector<std::string>& args);

// The text of --help.
std::string cli_help_text();

// The text of --version: "Tabulo 1.0.0" (the window's caption keeps "1.0").
std::string cli_version_text();

}  // namespace xv::tabulo
