#include "common/flag_arguments.h"

#include <cstdio>

#include "common/usage_error.h"

namespace xv {

FlagArguments parse_flag_arguments(std::span<const char* const> args,
                                   std::initializer_list<Flag> flags) {
  FlagArguments parsed;
  bool options_ended = false;
  for (const char* raw : args) {
    const std::string_view arg(raw);
    if (options_ended || arg.size() < 2 || arg.front() != '-') {
      parsed.operands.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "--help" || arg == "-h" || arg == "--version" || arg == "-V") {
      parsed.action = arg == "--help" || arg == "-h" ? CommandAction::help : CommandAction::version;
      return parsed;
    }
    bool known = false;
    for (const Flag& flag : flags) {
      if (arg == flag.name) *flag.given = known = true;
    }
    if (!known) {
      parsed.action = CommandAction::usage_error;
      parsed.error = "unknown option '" + std::string(arg) + "'";
      return parsed;
    }
  }
  return parsed;
}

std::optional<int> answer_without_running(const FlagArguments& parsed, std::string_view program,
                                          const std::string& help_text,
                                          const std::string& version_text) {
  switch (parsed.action) {
    case CommandAction::run:
      return std::nullopt;
    case CommandAction::help:
      std::fputs(help_text.c_str(), stdout);
      return 0;
    case CommandAction::version:
      std::fputs(version_text.c_str(), stdout);
      return 0;
    case CommandAction::usage_error:
      std::fputs(usage_error_text(program, parsed.error).c_str(), stderr);
      return 1;
  }
  return 1;
}

}  // namespace xv
