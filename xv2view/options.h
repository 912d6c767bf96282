// The command line of xv2view:
//
//   xv2view [FILE]
//   xv2view --help | --version | -V
//
// Parsed before any window exists, so that --help and --version work
// without a display. Qt's own options (-platform NAME, -style NAME, ...)
// are kept apart and handed to the window toolkit.
#pragma once

#include <string>
#include <vector>

#include "common/status.h"

namespace xv::xv2view {

struct Options {
  bool help = false;
  bool version = false;
  std::string file;                       // the dictionary to open, if any
  std::vector<std::string> toolkit_args;  // Qt's options, in their order, with their values
};

struct Parsed {
  Options options;
  Status status;  // a usage error: what is wrong with the command line
};

// `args` are the arguments after the program name.
Parsed parse_options(const std::vector<std::string>& args);

std::string help_text();
std::string version_text();

}  // namespace xv::xv2view
