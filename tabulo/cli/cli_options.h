// Parsing Tabulo's command-line options; no I/O.
#pragma once

#include <string>
#include <vector>

namespace xv::tabulo {

struct CliOptions {
  enum class Action { window, export_dictionary, help, version, usage_error };
  Action action = Action::window;
  std::string database_path;
  std::string output_path;
  std::string error;  // for usage_error: what is wrong, one line
};

// `args` are the arguments after the program name.
CliOptions parse_cli_options(const std::vector<std::string>& args);

// The text of --help.
std::string cli_help_text();

// The text of --version: "Tabulo 1.0".
std::string cli_version_text();

}  // namespace xv::tabulo
