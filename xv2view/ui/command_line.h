// The command line of xv2view:
//
//   xv2view [FILE]
//   xv2view --help | --version
//
// Read before any window exists, so that --help and --version work without
// a display. Qt's own options (-platform, -style, ...) pass through.
#pragma once

#include <string>
#include <vector>

namespace xv::xv2view {

struct CommandLine {
  enum class Action { window, help, version, usage_error };
  Action action = Action::window;
  std::string file;   // the dictionary to open, if any
  std::string error;  // for usage_error
};

// `args` are the arguments after the program name, without Qt's options.
CommandLine parse_command_line(const std::vector<std::string>& args);

std::string help_text();
std::string version_text();

}  // namespace xv::xv2view
