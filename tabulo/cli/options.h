// Tabulo's command line, parsed; no I/O.
//
//   Tabulo [DATABASE [FILE]]          the window, its two boxes filled with
//                                     the paths given (the defaults otherwise)
//   Tabulo --db SOURCE --out FILE [--sort general|polish] [--verbose]
//                                     the export without a window
//   Tabulo --help | --version
//
// Any argument starting with "--" (or -h, -V) before a "--" asks for the
// command line, read by the rules of common/options.h. The window toolkit's
// own single-dash options (-platform offscreen, -style NAME, ...) and their
// values are left to it: it takes them out of the arguments when the window
// starts, and the window's paths are the arguments around them. Any
// other argument that starts with '-' before a "--" is a usage error ("-db"
// is not "--db"). "--" ends the options: what follows it are paths.
#pragma once

#include <span>
#include <string>

#include "common/status.h"

namespace xv::tabulo {

struct Options {
  enum class Action { window, export_dictionary, help, version };
  Action action = Action::window;
  std::string database_path;  // for the window: empty keeps the box's default
  std::string output_path;
  std::string sort;      // --sort: "general" or "polish"; empty: the source's own
  bool verbose = false;  // --verbose: say what the source holds beside the result
};

struct Parsed {
  Options options;
  Status status;  // a usage error (kind usage), or ok
};

// `args` are the arguments after the program name.
Parsed parse_options(std::span<const std::string> args);

// The text of --help (the window's "?" box is ui/help_text.h).
std::string usage_help();

}  // namespace xv::tabulo
