// xv2tool as a program: runs the one command of `options` and turns its
// result into words on `out` and `err` and an exit status. main() is a few
// lines around it; the tests call it with captured streams.
//
// Exit status: 0 success (a sound file for verify), 1 a file that cannot be
// read or is not sound (or a word for lookup --word that searches nothing),
// 2 a usage error.
#pragma once

#include <ostream>

#include "xv2tool/options.h"

namespace xv::xv2tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadFile = 1;
inline constexpr int kExitUsage = 2;

// The parsed command line: `parsed.status` not ok is a usage error.
int run(const Parsed& parsed, std::ostream& out, std::ostream& err);
int run(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace xv::xv2tool
