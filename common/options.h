// The one argument parser of the command-line programs, driven by a table of
// the options a program knows:
//
//   static const OptionSpec kOptions[] = {
//       OptionSpec::flag_off("--no-sync", &options.sync),
//       OptionSpec::with_value("--db", &options.database, "a path"),
//   };
//   ParsedArguments parsed = parse_arguments(args, kOptions);
//
// The rules, the same in every program:
// - An argument that starts with '-' (other than "-" alone, which is a
//   file name for standard input or output) is an option, wherever it
//   stands, until "--": every argument after "--" is a positional.
// - A flag takes no value ("--no-sync"; "--no-sync=1" is an error). An
//   option with a value takes it as "--db V" (V is the next argument,
//   whatever it is) or "--db=V".
// - -h/--help and -V/--version are known to every program. When -h/--help is
//   anywhere among the options the action is help, whatever else is wrong;
//   else -V/--version makes it version; else the first error is reported.
// - An unknown option is reported as "unknown option '--foo'", plus
//   "; did you mean '--db'?" when exactly one known option is close to it.
// - Positionals are kept in order; how many a program takes is its own rule.
//
// No I/O: the program prints the help, the version (version_line) or the
// usage error (usage_error_text) and picks its exit status.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace xv {

struct OptionSpec {
  // "--no-sync"; a flag: `*given` becomes true when it is on the command line.
  static OptionSpec flag(std::string_view name, bool* given) {
    OptionSpec spec;
    spec.name = name;
    spec.flag_target = given;
    return spec;
  }
  // "--no-sync" as the opposite of a setting: `*setting` becomes false when
  // it is on the command line.
  static OptionSpec flag_off(std::string_view name, bool* setting) {
    OptionSpec spec = flag(name, setting);
    spec.flag_value = false;
    return spec;
  }
  // "--db": `*value` is set to its value, and `*given` (when not null) to
  // true, so that an empty value tells from none. `what` names the value in
  // the error for a missing one ("--db needs a path"). Given twice, the last
  // value counts, unless `once` makes that an error.
  static OptionSpec with_value(std::string_view name, std::string* value,
                               std::string_view what = "a value", bool once = false,
                               bool* given = nullptr) {
    OptionSpec spec;
    spec.name = name;
    spec.value_target = value;
    spec.value_given = given;
    spec.what = what;
    spec.once = once;
    return spec;
  }

  std::string_view name;
  bool* flag_target = nullptr;          // for a flag
  bool flag_value = true;               // what a flag given sets it to
  std::string* value_target = nullptr;  // for an option with a value
  bool* value_given = nullptr;          // set when that value is given
  std::string_view what;
  bool once = false;
};

enum class ArgumentAction { run, help, version };

struct ParsedArguments {
  ArgumentAction action = ArgumentAction::run;
  std::vector<std::string> positionals;  // in order
  // A usage error (kind usage) when the command line is wrong; ok for help
  // and version.
  Status status;

  // Whether the program goes on to its work (and reads the positionals):
  // neither a usage error nor help or version.
  bool runs() const { return status.ok() && action == ArgumentAction::run; }
};

// `args` are the arguments after the program name. Sets the targets of the
// options given (before an error stops the reading).
ParsedArguments parse_arguments(std::span<const std::string> args,
                                std::span<const OptionSpec> options);

// The arguments after the program name, as strings.
std::vector<std::string> arguments_after_program(int argc, const char* const* argv);

// "unknown option 'ARG'", plus "; did you mean 'NAME'?" when exactly one of
// `known` is close to ARG (a letter or two off, a dash missing).
std::string unknown_option_message(std::string_view arg, std::span<const std::string_view> known);

// The usage error on stderr, two lines each ending in "\n":
//   PROGRAM: MESSAGE
//   Try 'PROGRAM --help'.
// `command` (xv2tool's) goes between: "Try 'xv2tool lookup --help'.".
std::string usage_error_text(std::string_view program, std::string_view message,
                             std::string_view command = {});

// "PROGRAM 1.0.0\n": the first line of every program's --version.
std::string version_line(std::string_view program);

}  // namespace xv
