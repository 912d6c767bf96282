// The command line of keyindex:
//
//   keyindex [--no-sync] LABEL BASENAME [LABEL BASENAME ...]
//   keyindex --help | --version
//
// Arguments are taken two at a time as (label, base name) pairs. An
// argument that starts with '-' (other than "-" itself) is an option,
// wherever it stands, until "--": every argument after "--" is a label or a
// base name, so "keyindex -- --PL words" gives the label "--PL".
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/flag_arguments.h"

namespace xv::keyindex {

struct Pair {
  std::string label;      // as typed (see label.h for what is stored)
  std::string base_name;  // as typed (see make_paths for the files)
};

// action (run: convert the pairs), the operands and the error of a usage
// error come from FlagArguments.
struct Command : FlagArguments {
  using Action = CommandAction;
  bool sync = true;  // wait for the disk before replacing each .xv2 (--no-sync: false)
  std::vector<Pair> pairs;
  // A last argument with no base name after it: the pairs before it are
  // still converted, and then it is reported as a usage error.
  std::optional<std::string> unpaired;
};

// `args` are the arguments after the program name (at least one: without
// any, keyindex prints nothing and exits 1).
Command parse_command_line(std::span<const char* const> args);

std::string help_text();
std::string version_text(std::string_view contact_link);

// The usage error for an unpaired last argument.
std::string unpaired_error(std::string_view argument);

// A note for stderr when cutting `base_name` at its first dot dropped more
// than one extension ("a.b.c.xv1" reads a.xv1 and writes a.xv2, which
// users may not expect); nothing otherwise.
std::optional<std::string> base_name_note(std::string_view base_name);

}  // namespace xv::keyindex
