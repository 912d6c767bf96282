// Tabulo without its window: the dictionary export of the command line,
// --help and --version, and usage errors, as words on the streams given and
// an exit status:
//   0  done: "Plik xv1 zrobiony!" on `out` (on `err` when the dictionary
//      itself goes to standard output), --help, --version
//   1  the export failed: the error text on `err`
//   2  a usage error on `err`
// The window (Options::Action::window) is run_window_app's
// (tabulo/ui/window_app.h); run() never opens it.
#pragma once

#include <ostream>

#include "tabulo/cli/options.h"

namespace xv::tabulo {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// The parsed command line: `parsed.status` not ok is a usage error.
int run(const Parsed& parsed, std::ostream& out, std::ostream& err);
int run(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace xv::tabulo
