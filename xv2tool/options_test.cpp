/*
 * Checks parse_options against a table of argument lists. Each row gives the arguments and then
 * either the expected action, file, second operand, word and flags, or the usage error text and
 * the command that the hint should name. For help, version and error rows, the loop checks only
 * the command, the action and the help text, because those rows carry no operands. For every other
 * row it compares each parsed field.
 */
#include "xv2tool/options.h"

#include <gtest/gtest.h>

namespace xv::xv2tool {
namespace {

using Action = Options::Action;

TEST(Xv2toolOptions, Table) {
  // The fields after `action` have defaults, so a row lists values only up to its last one that
  // differs from the default.
  struct Case {
    std::vector<std::string> args;
    Action action;  // any, for a usage error
    std::string file = "";
    std::string second = "";  // keys, or the output of unpack
    std::optional<std::string> word = std::nullopt;
    bool prefix = false, raw = false;
    std::string error = "";  // the usage error
    // This is checked only for help, version and error rows. For example, {"lookup", "--bogus",
    // "--help"} expects "lookup", because help is taken before the unknown option is refused.
    std::string_view command = "";
  } cases[] = {
      {{"info", "a.xv2"}, Action::info, "a.xv2"},
      {{"verify", "a.xv2"}, Action::verify, "a.xv2"},
      {{"unpack", "a.xv2", "b.xv1"}, Action::unpack, "a.xv2", "b.xv1"},
      {{"lookup", "a.xv2", "5282"}, Action::lookup, "a.xv2", "5282"},
      {{"lookup", "--prefix", "a.xv2", "--raw", "52"},
       Action::lookup,
       "a.xv2",
       "52",
       std::nullopt,
       true,
       true},
      {{"lookup", "a.xv2", "--word", "kot"}, Action::lookup, "a.xv2", "", "kot"},
      {{"lookup", "--word=kot", "a.xv2"}, Action::lookup, "a.xv2", "", "kot"},
      {{"lookup", "--word", "--prefix", "a.xv2"}, Action::lookup, "a.xv2", "", "--prefix"},
      // "--" ends the options: names that start with '-'.
      {{"info", "--", "-a.xv2"}, Action::info, "-a.xv2"},
      {{"lookup", "--prefix", "--", "-a.xv2", "52"},
       Action::lookup,
       "-a.xv2",
       "52",
       std::nullopt,
       true},
      {{"unpack", "a.xv2", "--", "--help"}, Action::unpack, "a.xv2", "--help"},
      {{"lookup", "a.xv2", "--", "--raw"}, Action::lookup, "a.xv2", "--raw"},
      {{"info", "-"}, Action::info, "-"},
      // Help wins over what is wrong, before "--".
      {{"--help"}, Action::help},
      {{"help"}, Action::help},
      {{"lookup", "--bogus", "--help"},
       Action::help,
       "",
       "",
       std::nullopt,
       false,
       false,
       "",
       "lookup"},
      {{"info", "-h"}, Action::help, "", "", std::nullopt, false, false, "", "info"},
      {{"--version"}, Action::version},
      {{"-V"}, Action::version},
      // Usage errors name the command for the hint.
      {{}, Action::help, "", "", std::nullopt, false, false, "no command given"},
      {{"frobnicate"},
       Action::help,
       "",
       "",
       std::nullopt,
       false,
       false,
       "unknown command 'frobnicate'"},
      {{"--verison"},
       Action::help,
       "",
       "",
       std::nullopt,
       false,
       false,
       "unknown option '--verison'; did you mean '--version'?"},
      {{"lookup", "a.xv2", "--wrod", "kot"},
       Action::help,
       "",
       "",
       std::nullopt,
       false,
       false,
       "unknown option '--wrod'; did you mean '--word'?",
       "lookup"},
      {{"info"}, Action::help, "", "", std::nullopt, false, false, "info takes one file", "info"},
      {{"info", "-x"},
       Action::help,
       "",
       "",
       std::nullopt,
       false,
       false,
       "unknown option '-x'",
       "info"},
      {{"verify", "a", "b"},
       Action::help,
       "",
       "",
       std::nullopt,
       false,
       false,
       "verify takes one file",
       "verify"},
      {{"lookup", "a.xv2"},
       Action::help,
       "",
       "",
       std::nullopt,
       false,
       false,
       "lookup takes a file and the keys",
       "lookup"},
      {{"lookup", "a.xv2", "--word"},
       Action::help,
       "",
       "",
       std::nullopt,
       false,
       false,
       "--word needs a word",
       "lookup"},
      {{"lookup", "a.xv2", "52", "--word", "kot"},
       Action::help,
       "",
       "",
       std::nullopt,
       false,
       false,
       "lookup --word takes one file",
       "lookup"},
      {{"unpack", "a.xv2", "--prefix", "b"},
       Action::help,
       "",
       "",
       std::nullopt,
       false,
       false,
       "unknown option '--prefix'",
       "unpack"},
      {{"unpack", "a.xv2"},
       Action::help,
       "",
       "",
       std::nullopt,
       false,
       false,
       "unpack takes a file and an output file",
       "unpack"},
  };
  for (const Case& c : cases) {
    std::string joined;
    // The brackets make arguments such as "-", "" or ones holding spaces visible in the failure
    // trace; {"info", "-"} shows as [info][-].
    for (const auto& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const Parsed parsed = parse_options(c.args);
    const Options& options = parsed.options;
    // An ok status has an empty message, so rows without an error expect "" here, and the usage
    // kind only when an error is given.
    EXPECT_EQ(parsed.status.message(), c.error);
    EXPECT_EQ(parsed.status.is(StatusKind::usage), !c.error.empty());
    // Error rows put help in `action` only to fill the column, so the action is compared only when
    // there is no error.
    if (!c.error.empty() || c.action == Action::help || c.action == Action::version) {
      EXPECT_EQ(options.command, c.command);  // named in the hint
      if (c.error.empty()) {
        EXPECT_EQ(options.action, c.action);
      }
      if (c.action == Action::help && c.error.empty()) {
        // Both the program's help and a command's help begin their usage line this way, e.g.
        // "Usage: xv2tool lookup".
        EXPECT_NE(options.help_text.find("Usage: xv2tool"), std::string::npos);
      }
      continue;
    }
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.file, c.file);
    // One column serves both operands: the output file for unpack, the keys otherwise. For info
    // and verify the keys stay empty.
    EXPECT_EQ(c.action == Action::unpack ? options.output : options.keys, c.second);
    // `word` stays nullopt unless --word was given, which tells a keys lookup apart from a lookup
    // with --word "".
    EXPECT_EQ(options.word, c.word);
    EXPECT_EQ(options.prefix, c.prefix);
    EXPECT_EQ(options.raw, c.raw);
  }
}

}  // namespace
}  // namespace xv::xv2tool
