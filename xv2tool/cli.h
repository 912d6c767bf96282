// The xv2tool command line: parses the arguments, runs one command and turns
// its result into messages and an exit status. Kept apart from main() so the
// tests can run it with captured streams.
//
// Exit status: 0 success (a sound file for verify), 1 a file that cannot be
// read or is not sound, 2 a usage error.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace xv::xv2tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadFile = 1;
inline constexpr int kExitUsage = 2;

// `args` are the arguments after the program name (parsed by
// parse_cli_options); `codeset` is the terminal's character set, for the
// label `info` shows (terminal_text.h).
int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            std::string_view codeset = "UTF-8");

}  // namespace xv::xv2tool
