// The command line of xv2tool, parsed; no I/O.
//
//   xv2tool info FILE.xv2
//   xv2tool verify FILE.xv2
//   xv2tool lookup [--prefix] [--raw] FILE.xv2 KEYS
//   xv2tool lookup [--prefix] [--raw] FILE.xv2 --word WORD
//   xv2tool unpack FILE.xv2 OUT.xv1
//   xv2tool diff [--summary] [--keys] [--raw] OLD NEW
//   xv2tool --help | --version | COMMAND --help
//
// A command's options may stand anywhere after it, read by the rules of
// common/options.h; "--" ends them, so a file whose name starts with '-'
// follows a "--".
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/status.h"

namespace xv::xv2tool {

struct Options {
  enum class Action { info, verify, lookup, unpack, diff, help, version };
  Action action = Action::help;
  std::string_view command;         // "info", ... ("" for the program as a whole)
  std::string_view help_text;       // for help
  std::string file;                 // FILE.xv2
  std::string output;               // unpack: OUT.xv1; diff: NEW
  std::string keys;                 // lookup: the phone keys as typed
  std::optional<std::string> word;  // lookup --word: the word as typed (UTF-8)
  bool prefix = false;
  bool raw = false;
  bool summary = false;    // diff
  bool key_lists = false;  // diff --keys
  // The terminal's character set, for the label `info` shows
  // (terminal_text.h); not an argument: main() sets it from the locale.
  std::string codeset = "UTF-8";
};

struct Parsed {
  Options options;  // for a usage error, `command` names the command for the hint
  Status status;    // a usage error (kind usage), or ok
};

// `args` are the arguments after the program name.
Parsed parse_options(std::span<const std::string> args);

}  // namespace xv::xv2tool
