// The command line of linepack:
//
//   linepack [--from-utf8] [--no-sync] [INPUT [OUTPUT]]
//   linepack --help | --version
//
// Without paths, INPUT is "moj.xv0" and OUTPUT "moj.xv1", both in the
// working directory. With INPUT alone, OUTPUT is written beside it: INPUT cut
// at the first '.' of its file name (xv::base_name, the rule keyindex uses
// for base names) + ".xv1", so "words/de-pl.txt" gives "words/de-pl.xv1".
// Options follow the rules of common/options.h: they may stand anywhere;
// "--" ends them, for a file name that starts with '-'.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/options.h"
#include "common/status.h"

namespace xv::linepack {

inline constexpr const char* kDefaultInput = "moj.xv0";
inline constexpr const char* kDefaultOutput = "moj.xv1";

struct Options {
  ArgumentAction action = ArgumentAction::run;  // run: pack
  std::string input = kDefaultInput;
  std::string output = kDefaultOutput;
  bool from_utf8 = false;
  bool sync = true;  // wait for the disk before replacing the output (--no-sync: false)
};

// OUTPUT for INPUT given alone: "words/de-pl.txt" -> "words/de-pl.xv1".
std::string output_beside(std::string_view input);

struct Parsed {
  Options options;
  Status status;  // a usage error (kind usage), or ok
};

// `args` are the arguments after the program name.
Parsed parse_options(std::span<const std::string> args);

std::string help_text();
std::string version_text();

}  // namespace xv::linepack
