// The command line of linepack:
//
//   linepack [--from-utf8] [--no-sync] [INPUT [OUTPUT]]
//   linepack --help | --version
//
// INPUT defaults to "moj.xv0" and OUTPUT to "moj.xv1", both in the working
// directory. "--" ends the options, for a file name that starts with '-'.
#pragma once

#include <span>
#include <string>

namespace xv::linepack {

inline constexpr const char* kDefaultInput = "moj.xv0";
inline constexpr const char* kDefaultOutput = "moj.xv1";

struct Command {
  enum class Action { pack, help, version, usage_error };
  Action action = Action::pack;
  std::string input = kDefaultInput;
  std::string output = kDefaultOutput;
  bool from_utf8 = false;
  bool sync = true;  // wait for the disk before replacing the output (--no-sync: false)
  std::string error;  // for usage_error
};

// `args` are the arguments after the program name.
Command parse_command_line(std::span<const char* const> args);

std::string help_text();
std::string version_text();

}  // namespace xv::linepack
