#include "common/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/xv_version.h"

namespace xv {
namespace {

// A program with a flag, an option with a value and one that may be given once.
struct Targets {
  bool no_sync = false;
  std::string word;
  std::string db;
};

ParsedArguments parse(const std::vector<std::string>& args, Targets& targets) {
  const OptionSpec table[] = {
      OptionSpec::flag("--no-sync", &targets.no_sync),
      OptionSpec::with_value("--word", &targets.word, "a word"),
      OptionSpec::with_value("--db", &targets.db, "a path", /*once=*/true),
  };
  return parse_arguments(args, table);
}

TEST(Options, ReadsEachCommandLineByTheSameRules) {
  using A = ArgumentAction;
  struct Case {
    std::vector<std::string> args;
    A action;
    std::vector<std::string> positionals;
    std::string error;  // empty: no usage error
    Targets targets;
  };
  const Case cases[] = {
      {{}, A::run, {}, "", {}},
      {{"a", "b"}, A::run, {"a", "b"}, "", {}},
      {{"a", "--no-sync", "b"}, A::run, {"a", "b"}, "", {true, "", ""}},
      {{"-", "x"}, A::run, {"-", "x"}, "", {}},
      {{"--", "--no-sync", "-x", "--"}, A::run, {"--no-sync", "-x", "--"}, "", {}},
      {{"--word", "kot", "a"}, A::run, {"a"}, "", {false, "kot", ""}},
      {{"--word=kot", "a"}, A::run, {"a"}, "", {false, "kot", ""}},
      {{"--word=", "a"}, A::run, {"a"}, "", {}},
      {{"--word", "--no-sync"}, A::run, {}, "", {false, "--no-sync", ""}},
      {{"--word=a=b"}, A::run, {}, "", {false, "a=b", ""}},
      {{"--word", "a", "--word", "b"}, A::run, {}, "", {false, "b", ""}},
      {{"--db", "x.mdb"}, A::run, {}, "", {false, "", "x.mdb"}},
      // Help wins over everything; version over errors.
      {{"a", "--help"}, A::help, {"a"}, "", {}},
      {{"-h"}, A::help, {}, "", {}},
      {{"--bogus", "-h"}, A::help, {}, "", {}},
      {{"--version", "--help"}, A::help, {}, "", {}},
      {{"-V"}, A::version, {}, "", {}},
      {{"--bogus", "--version"}, A::version, {}, "", {}},
      {{"--", "--help"}, A::run, {"--help"}, "", {}},
      {{"--word", "--help"}, A::run, {}, "", {false, "--help", ""}},
      // Usage errors: the first one is reported.
      {{"--bogus"}, A::run, {}, "unknown option '--bogus'", {}},
      {{"-x", "a"}, A::run, {"a"}, "unknown option '-x'", {}},
      {{"--nosync"}, A::run, {}, "unknown option '--nosync'; did you mean '--no-sync'?", {}},
      {{"-no-sync"}, A::run, {}, "unknown option '-no-sync'; did you mean '--no-sync'?", {}},
      {{"-db", "a.mdb"}, A::run, {"a.mdb"}, "unknown option '-db'; did you mean '--db'?", {}},
      {{"--wrod=x"}, A::run, {}, "unknown option '--wrod=x'; did you mean '--word'?", {}},
      {{"--versoin"}, A::run, {}, "unknown option '--versoin'; did you mean '--version'?", {}},
      {{"--bogus", "--nosync"}, A::run, {}, "unknown option '--bogus'", {}},
      {{"--no-sync=1"}, A::run, {}, "option '--no-sync' takes no value", {}},
      {{"a", "--word"}, A::run, {"a"}, "--word needs a word", {}},
      {{"--db", "a", "--db", "b"}, A::run, {}, "--db is given twice", {false, "", "a"}},
      {{"--bogus", "--no-sync"}, A::run, {}, "unknown option '--bogus'", {}},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += "[" + arg + "]";
    SCOPED_TRACE(line);
    Targets targets;
    const ParsedArguments parsed = parse(c.args, targets);
    EXPECT_EQ(parsed.action, c.action);
    EXPECT_EQ(parsed.positionals, c.positionals);
    EXPECT_EQ(parsed.status.message(), c.error);
    EXPECT_EQ(parsed.status.is(StatusKind::usage), !c.error.empty());
    EXPECT_EQ(targets.no_sync, c.targets.no_sync);
    EXPECT_EQ(targets.word, c.targets.word);
    EXPECT_EQ(targets.db, c.targets.db);
  }
}

TEST(Options, OffersAnOptionOnlyWhenOneIsClose) {
  const std::vector<std::string_view> known = {"--db", "--out", "--help", "--version"};
  struct Case {
    std::string_view typed;
    std::string_view message;
  };
  const Case cases[] = {
      {"-out", "unknown option '-out'; did you mean '--out'?"},
      {"--ot", "unknown option '--ot'; did you mean '--out'?"},
      {"--x", "unknown option '--x'"},  // two edits from --db: too far for a short name
      {"--dbo", "unknown option '--dbo'; did you mean '--db'?"},
      {"--hepl", "unknown option '--hepl'; did you mean '--help'?"},
      {"--verbose", "unknown option '--verbose'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed));
    EXPECT_EQ(unknown_option_message(c.typed, known), c.message);
  }
  // Two options equally close: neither is offered.
  const std::vector<std::string_view> twins = {"--ab", "--ac"};
  EXPECT_EQ(unknown_option_message("--a", twins), "unknown option '--a'");
}

TEST(Options, WritesTheUsageErrorAndTheVersionInTheirOneForm) {
  EXPECT_EQ(usage_error_text("linepack", "unknown option '--x'"),
            "linepack: unknown option '--x'\nTry 'linepack --help'.\n");
  EXPECT_EQ(usage_error_text("xv2tool", "lookup takes a file and the keys", "lookup"),
            "xv2tool: lookup takes a file and the keys\nTry 'xv2tool lookup --help'.\n");
  EXPECT_EQ(version_line("keyindex"), std::string("keyindex ") + kVersionFull + "\n");
  EXPECT_EQ(version_line("keyindex"), "keyindex 1.0.0\n");

  const char* argv[] = {"prog", "a", "--b"};
  EXPECT_EQ(arguments_after_program(3, argv), (std::vector<std::string>{"a", "--b"}));
}

}  // namespace
}  // namespace xv
