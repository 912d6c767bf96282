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
// A command's options may stand anywhere after it; "--" ends them, so a
// file whose name starts with '-' follows a "--".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xv::xv2tool {

struct CliOptions {
  enum class Action { info, verify, lookup, unpack, diff, help, version, usage_error };
  Action action = Action::usage_error;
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
  std::string error;       // for usage_error: what is wrong, one line
};

// `args` are the arguments after the program name.
CliOptions parse_cli_options(const std::vector<std::string>& args);

}  // namespace xv::xv2tool
