// Runs xv2view for a parsed command line: --help and --version on `out`;
// without a display one line on `err` that says so and names xv2tool
// (exit status 2); else the window, until it is closed.
#pragma once

#include <ostream>

#include "xv2view/options.h"

namespace xv::xv2view {

inline constexpr int kExitUsage = 2;      // a wrong command line
inline constexpr int kExitNoDisplay = 2;  // no display to open the window on

int run(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace xv::xv2view
