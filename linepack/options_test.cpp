/*
 * Table-driven checks of parse_options. Each case gives the arguments and the expected action,
 * paths and flags, and the loop compares every field. A second table pairs refused command lines
 * with their exact usage message.
 */
#include "linepack/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xv::linepack {
namespace {

using Action = ArgumentAction;

TEST(LinepackOptions, ParsesPathsAndOptions) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::string input, output;
    bool from_utf8;
    // Defaulted so that most cases can leave it out; the --no-sync cases give false.
    bool sync = true;
  };
  // Options may follow the paths, and "--" turns later words into paths even when they look like
  // options. Help or version wins over an unknown option, and the paths then keep their defaults.
  const std::vector<Case> cases = {
      {{}, Action::run, "moj.xv0", "moj.xv1", false},
      // INPUT alone: OUTPUT beside it, cut at the first dot of the file name.
      {{"in.txt"}, Action::run, "in.txt", "in.xv1", false},
      {{"words/de-pl.txt"}, Action::run, "words/de-pl.txt", "words/de-pl.xv1", false},
      {{"my.dicts/a.b.txt"}, Action::run, "my.dicts/a.b.txt", "my.dicts/a.xv1", false},
      {{"moj.xv0"}, Action::run, "moj.xv0", "moj.xv1", false},
      {{"noext"}, Action::run, "noext", "noext.xv1", false},
      {{"in.txt", "out.xv1"}, Action::run, "in.txt", "out.xv1", false},
      {{"--from-utf8", "in.txt", "out.xv1"}, Action::run, "in.txt", "out.xv1", true},
      {{"in.txt", "--from-utf8"}, Action::run, "in.txt", "in.xv1", true},
      {{"--", "-dash.txt", "--from-utf8"}, Action::run, "-dash.txt", "--from-utf8", false},
      {{"-"}, Action::run, "-", "-.xv1", false},
      {{"--no-sync"}, Action::run, "moj.xv0", "moj.xv1", false, false},
      {{"in.txt", "--no-sync", "out.xv1", "--from-utf8"},
       Action::run,
       "in.txt",
       "out.xv1",
       true,
       false},
      {{"--", "--no-sync"}, Action::run, "--no-sync", "--no-sync.xv1", false, true},
      {{"in.txt", "--", "-out.xv1"}, Action::run, "in.txt", "-out.xv1", false},
      {{"--help", "--bogus"}, Action::help, "moj.xv0", "moj.xv1", false},
      {{"-h"}, Action::help, "moj.xv0", "moj.xv1", false},
      {{"--version"}, Action::version, "moj.xv0", "moj.xv1", false},
      {{"-V"}, Action::version, "moj.xv0", "moj.xv1", false},
  };
  for (const Case& c : cases) {
    const Parsed parsed = parse_options(c.args);
    const Options& command = parsed.options;
    // The first argument labels a failing expectation; an empty list shows as (none).
    const std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_TRUE(parsed.status.ok()) << name;
    EXPECT_EQ(command.action, c.action) << name;
    EXPECT_EQ(command.input, c.input) << name;
    EXPECT_EQ(command.output, c.output) << name;
    EXPECT_EQ(command.from_utf8, c.from_utf8) << name;
    EXPECT_EQ(command.sync, c.sync) << name;
  }
}

// Each refused line must give a status of kind usage, which run answers with exit status 1. A
// near-miss such as --from-utf also gets a suggestion, while -x gets none.
TEST(LinepackOptions, RejectsWhatItCannotUse) {
  for (const auto& [args, error] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--from-utf"}, "unknown option '--from-utf'; did you mean '--from-utf8'?"},
           {{"--no-sync=1"}, "option '--no-sync' takes no value"},
           {{"-x", "in.txt"}, "unknown option '-x'"},
           {{"a", "b", "c"}, "too many arguments: 'c'"},
           {{"", "out.xv1"}, "empty file name"}}) {
    const Parsed parsed = parse_options(args);
    EXPECT_EQ(parsed.status.message(), error);
    EXPECT_TRUE(parsed.status.is(StatusKind::usage)) << error;
  }
}

}  // namespace
}  // namespace xv::linepack
