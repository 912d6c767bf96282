// linepack as a program: packs options.input into options.output and turns
// the result into words and the exit status (0 when the output was written,
// 1 otherwise, a wrong command line included).
//
// "Gotowe" and the not-found line go to `out`, or to `err` when the packed
// dictionary itself goes to the process's standard output; warnings and
// errors go to `err` as "linepack: MESSAGE" lines.
#pragma once

#include <ostream>

#include "linepack/options.h"

namespace xv::linepack {

// The parsed command line: `parsed.status` not ok is a usage error.
int run(const Parsed& parsed, std::ostream& out, std::ostream& err);
int run(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace xv::linepack
