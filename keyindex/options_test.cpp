#include "keyindex/options.h"

#include <gtest/gtest.h>

namespace xv::keyindex {
namespace {

using Action = ArgumentAction;

TEST(KeyindexOptions, Table) {
  struct Case {
    std::vector<std::string> args;
    Action action;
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
      {{"--no-sync"}, Action::run, {}, false, std::nullopt, "no LABEL BASENAME pair given"},
      {{"--"}, Action::run, {}, true, std::nullopt, "no LABEL BASENAME pair given"},
      {{"--nosync", "PL", "words"},
       Action::run,
       {},
       true,
       std::nullopt,
       "unknown option '--nosync'; did you mean '--no-sync'?"},
      {{"PL", "-x"}, Action::run, {}, true, std::nullopt, "unknown option '-x'"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const Parsed parsed = parse_options(c.args);
    const Options& options = parsed.options;
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(parsed.status.message(), c.error);
    EXPECT_EQ(parsed.status.is(StatusKind::usage), !c.error.empty());
    if (c.action != Action::run || !c.error.empty()) continue;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Pair& p : options.pairs) pairs.emplace_back(p.label, p.base_name);
    EXPECT_EQ(pairs, c.pairs);
    EXPECT_EQ(options.sync, c.sync);
    EXPECT_EQ(options.unpaired, c.unpaired);
  }
}

TEST(KeyindexOptions, BaseNameNoteWhenMoreThanOneExtensionIsCut) {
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
  for (const Case& c : cases) EXPECT_EQ(base_name_note(c.base_name), c.note) << c.base_name;
}

}  // namespace
}  // namespace xv::keyindex
