/*
 * Checks parse_command_line and base_name_note against tables of cases. Each command-line case
 * gives the expected action and usage error. The pairs, the sync flag and the unpaired argument
 * are compared only when the action is run. The note cases set names that need no note (no dot,
 * one extension, a dotted folder, a leading dot) against names whose first dot drops more than one
 * extension.
 */
#include "keyindex/cli.h"

#include <gtest/gtest.h>

namespace xv::keyindex {
namespace {

using Action = Command::Action;

TEST(KeyindexCommandLine, Table) {
  struct Case {
    std::vector<const char*> args;
    Action action;
    // The defaults let a case give only its arguments and action: no pairs, sync on, nothing
    // unpaired and no error.
    std::vector<std::pair<std::string, std::string>> pairs = {};
    bool sync = true;
    std::optional<std::string> unpaired = std::nullopt;
    std::string error = "";
  } cases[] = {
      {{"PL", "words"}, Action::run, {{"PL", "words"}}},
      {{"PL", "a", "DE", "b"}, Action::run, {{"PL", "a"}, {"DE", "b"}}},
      {{"--no-sync", "PL", "words"}, Action::run, {{"PL", "words"}}, false},
      {{"PL", "words", "--no-sync"}, Action::run, {{"PL", "words"}}, false},
      {{"PL", "a", "DE"}, Action::run, {{"PL", "a"}}, true, "DE"},
      {{"PL"}, Action::run, {}, true, "PL"},
      // "--" ends the options, wherever it stands.
      {{"--", "--no-sync", "words"}, Action::run, {{"--no-sync", "words"}}},
      {{"--no-sync", "--", "-PL", "--"}, Action::run, {{"-PL", "--"}}, false},
      {{"PL", "--", "-"}, Action::run, {{"PL", "-"}}},
      {{"-", "words"}, Action::run, {{"-", "words"}}},  // "-" alone is no option
      {{"--help"}, Action::help},
      {{"PL", "words", "-h"}, Action::help},
      {{"--version"}, Action::version},
      {{"-V"}, Action::version},
      {{"--no-sync"}, Action::usage_error, {}, false, std::nullopt, "no LABEL BASENAME pair given"},
      {{"--"}, Action::usage_error, {}, true, std::nullopt, "no LABEL BASENAME pair given"},
      {{"--nosync", "PL", "words"},
       Action::usage_error,
       {},
       true,
       std::nullopt,
       "unknown option '--nosync'"},
      {{"PL", "-x"}, Action::usage_error, {}, true, std::nullopt, "unknown option '-x'"},
  };
  for (const Case& c : cases) {
    std::string joined;
    // Brackets keep arguments such as "-" and "--" readable in the failure trace: {"PL", "--",
    // "-"} shows as [PL][--][-].
    for (const char* a : c.args) joined += std::string("[") + a + "]";
    SCOPED_TRACE(joined);
    const Command command = parse_command_line(c.args);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.error, c.error);
    // Help, version and usage errors are judged by their action and error alone.
    if (c.action != Action::run) continue;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Pair& p : command.pairs) pairs.emplace_back(p.label, p.base_name);
    EXPECT_EQ(pairs, c.pairs);
    EXPECT_EQ(command.sync, c.sync);
    EXPECT_EQ(command.unpaired, c.unpaired);
  }
}

TEST(KeyindexCommandLine, BaseNameNoteWhenMoreThanOneExtensionIsCut) {
  struct Case {
    const char* base_name;
    std::optional<std::string> note;
  } cases[] = {
      {"words", std::nullopt},
      {"words.xv1", std::nullopt},
      {"words.txt", std::nullopt},
      {"my.dicts/words", std::nullopt},
      {".hidden.xv1", std::nullopt},
      {"a.b.c.xv1",
       "\"a.b.c.xv1\" is cut at the first dot of its file name: reading a.xv1, writing a.xv2"},
      {"my.dicts/words.v2.xv1",
       "\"my.dicts/words.v2.xv1\" is cut at the first dot of its file "
       "name: reading my.dicts/words.xv1, writing my.dicts/words.xv2"},
  };
  // Only names that lose more than one extension get a note: "words.xv1" loses one, and
  // "my.dicts/words" has no dot in its file name.
  for (const Case& c : cases) EXPECT_EQ(base_name_note(c.base_name), c.note) << c.base_name;
}

}  // namespace
}  // namespace xv::keyindex
