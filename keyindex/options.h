// The command line of keyindex:
//
//   keyindex [--no-sync] LABEL BASENAME [LABEL BASENAME ...]
//   keyindex --help | --version
//
// Arguments are taken two at a time as (label, base name) pairs. Options
// follow the rules of common/options.h: an argument that starts with '-'
// (other than "-" itself) is an option, wherever it stands, until "--":
// every argument after "--" is a label or a base name, so
// "keyindex -- --PL words" gives the label "--PL".
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/options.h"
#include "common/status.h"

namespace xv::keyindex {

struct Pair {
  std::string label;      // as typed (see label.h for what is stored)
  std::string base_name;  // as typed (see make_paths for the files)
};

struct Options {
  ArgumentAction action = ArgumentAction::run;  // run: convert the pairs
  bool sync = true;  // wait for the disk before replacing each .xv2 (--no-sync: false)
  std::vector<Pair> pairs;
  // A last argument with no base name after it: the pairs before it are
  // still converted, and then it is reported as a usage error.
  std::optional<std::string> unpaired;
};

struct Parsed {
  Options options;
  Status status;  // a usage error (kind usage), or ok
};

// `args` are the arguments after the program name (at least one: without
// any, keyindex prints nothing and exits 1; see main.cpp).
Parsed parse_options(std::span<const std::string> args);

std::string help_text();
// "keyindex 1.0.0", then the contact link the headers get.
std::string version_text(std::string_view contact_link);

// The usage error for an unpaired last argument.
std::string unpaired_error(std::string_view argument);

// A note for stderr when cutting `base_name` at its first dot dropped more
// than one extension ("a.b.c.xv1" reads a.xv1 and writes a.xv2, which
// users may not expect); nothing otherwise.
std::optional<std::string> base_name_note(std::string_view base_name);

}  // namespace xv::keyindex
