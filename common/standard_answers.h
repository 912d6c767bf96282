// What a command-line program answers before any work of its own, the same
// way in every program: a usage error (usage_error_text() in options.h) on
// stderr, the help or the version text on stdout.
#pragma once

#include <ostream>
#include <string_view>

#include "common/options.h"

namespace xv {

// Writes the usage error for `message` to `err` and returns `exit_status`
// (the program's status for a usage error).
int answer_usage_error(std::ostream& err, std::string_view program, std::string_view message,
                       int exit_status);

// For help or version: writes `help` or `version` to `out` and returns 0.
int answer_help_or_version(std::ostream& out, ArgumentAction action, std::string_view help,
                           std::string_view version);

}  // namespace xv
