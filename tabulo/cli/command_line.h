// Tabulo's command-line mode: the dictionary export without a window.
//
//   Tabulo --db PATH --out PATH   export; the result text on stdout (exit 0)
//                                 or the error text on stderr (exit 1)
//   Tabulo --help | --version
#pragma once

#include <optional>

namespace xv::tabulo {

// Handles the command line when it asks for the command-line mode (any
// argument starting with "--", or -h / -V) and returns the exit status;
// returns std::nullopt otherwise, and the window opens (the toolkit's own
// single-dash options such as -platform are left to it; any other is a
// usage error).
std::optional<int> run_command_line(int argc, char** argv);

}  // namespace xv::tabulo
