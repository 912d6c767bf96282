// How linepack and keyindex read their command lines: options without
// values ("flags") wherever they stand, "--" ending the options, -h/--help
// and -V/--version. An argument that starts with '-' (other than "-" alone)
// before "--" is an option; every other argument, and all after "--", is an
// operand.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xv {

enum class CommandAction { run, help, version, usage_error };

struct FlagArguments {
  CommandAction action = CommandAction::run;
  std::vector<std::string> operands;  // in order
  std::string error;                  // for usage_error: "unknown option '--x'"
};

// A flag the program knows: `*given` becomes true when it is on the command line.
struct Flag {
  std::string_view name;
  bool* given;
};

// Reads `args` (the arguments after the program name) up to the first help,
// version or unknown option, which decides the action.
FlagArguments parse_flag_arguments(std::span<const char* const> args,
                                   std::initializer_list<Flag> flags);

// For every action but run: prints the help or the version on stdout, or the
// usage error on stderr (usage_error.h), and returns the exit status (0, or
// 1 for a usage error). Nothing for run.
std::optional<int> answer_without_running(const FlagArguments& parsed, std::string_view program,
                                          const std::string& help_text,
                                          const std::string& version_text);

}  // namespace xv
