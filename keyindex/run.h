// keyindex as a program: converts the pairs of `options` in turn and turns
// the results into the words on `out` and `err` and the exit status:
//   0  every conversion succeeded
//   1  one failed, an argument was left without a base name, or the
//      command line was wrong
//   255 the staging file could not be removed at the end
// `out` gets the progress text (the engine's console), `err` the messages.
// When `out` is std::cout, stdout is buffered as the program has always had
// it: 4 KiB on a terminal, 64 KiB into a file or a pipe.
#pragma once

#include <ostream>

#include "common/status.h"
#include "keyindex/options.h"

namespace xv::keyindex {

// The parsed command line: `parsed.status` not ok is a usage error.
int run(const Parsed& parsed, std::ostream& out, std::ostream& err);
int run(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace xv::keyindex
