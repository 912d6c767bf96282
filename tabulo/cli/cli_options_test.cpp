/*
 * Checks parse_cli_options against a table of argument lists, each with the action, the two paths
 * and the usage error it must produce. Each row is parsed on its own and compared field by field,
 * with its arguments in the trace so a failing row can be found. The rows cover the toolkit's
 * single-dash options, the did-you-mean errors for other single-dash words, window paths around
 * "--", the export options in spaced and "=" forms, help and version, and the values of --sort.
 */
#include "tabulo/cli/cli_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xv::tabulo {
namespace {

using Action = CliOptions::Action;

// One row of the table. The defaulted strings let a row name only its action, and a usage-error
// row leaves both paths empty because the parser must return none with an error.
struct ParseCase {
  std::vector<std::string> args;
  Action action;
  std::string database = "";
  std::string output = "";
  std::string error = "";
};

// Rows where a value follows an option show that the value is taken whole even when it looks like
// an option: "--db --out" makes "--out" the database path, and "--db --" takes "--" as that path
// rather than as the end of options. With "-style", the paths stay empty because the toolkit's
// values cannot yet be told from paths.
TEST(CliOptions, Table) {
  const std::vector<ParseCase> cases = {
      {{}, Action::window},
      {{"-platform", "offscreen"}, Action::window},  // the window toolkit's own
      {{"-style=fusion", "-reverse", "-platform", "-db"}, Action::window},  // "-db": a value
      // Any other single-dash argument is a mistake, not a path.
      {{"-db", "a.mdb", "-out", "b.xv1"},
       Action::usage_error,
       "",
       "",
       "unknown option '-db'; did you mean '--db'?"},
      {{"a.mdb", "-x"}, Action::usage_error, "", "", "unknown option '-x'"},
      {{"-platform", "offscreen", "-out", "b.xv1"},
       Action::usage_error,
       "",
       "",
       "unknown option '-out'; did you mean '--out'?"},
      {{"-version"},
       Action::usage_error,
       "",
       "",
       "unknown option '-version'; did you mean '--version'?"},
      // Paths without options fill the window's boxes.
      {{"lexon.mdb"}, Action::window, "lexon.mdb"},
      {{"lexon.mdb", "out.xv1"}, Action::window, "lexon.mdb", "out.xv1"},
      {{"--", "-a.mdb", "--out"}, Action::window, "-a.mdb", "--out"},
      {{"a.mdb", "--", "--help"}, Action::window, "a.mdb", "--help"},
      {{"a", "b", "c"},
       Action::usage_error,
       "",
       "",
       "too many paths for the window: 'c' (it takes DATABASE and FILE)"},
      {{"--", "a", "b", "c"},
       Action::usage_error,
       "",
       "",
       "too many paths for the window: 'c' (it takes DATABASE and FILE)"},
      // With the toolkit's options, its values and the paths are told apart later.
      {{"-style", "fusion", "a", "b", "c"}, Action::window},
      {{"--db", "a.mdb", "--out", "b.xv1", "--"}, Action::export_dictionary, "a.mdb", "b.xv1"},
      {{"--db", "a.mdb", "--", "--out", "b.xv1"},
       Action::usage_error,
       "",
       "",
       "unexpected argument '--out'"},
      {{"--db", "--", "--out", "b.xv1"}, Action::export_dictionary, "--", "b.xv1"},  // a value
      {{"--db", "a.mdb", "--out", "b.xv1"}, Action::export_dictionary, "a.mdb", "b.xv1"},
      {{"--out=b b.xv1", "--db=a.mdb"}, Action::export_dictionary, "a.mdb", "b b.xv1"},
      {{"--db", "--out", "--out", "x"},
       Action::export_dictionary,
       "--out",
       "x"},  // a value is a value
      {{"--help"}, Action::help},
      {{"-h", "--db", "a"}, Action::help, "a"},
      {{"--version"}, Action::version},
      {{"-V"}, Action::version},
      {{"--db", "a.mdb"}, Action::usage_error, "", "", "--out PATH is missing"},
      {{"--out", "b"}, Action::usage_error, "", "", "--db PATH is missing"},
      {{"--db"}, Action::usage_error, "", "", "--db needs a path"},
      {{"--db", "a", "--db", "b", "--out", "c"},
       Action::usage_error,
       "",
       "",
       "--db is given twice"},
      {{"--frobnicate"}, Action::usage_error, "", "", "unknown option '--frobnicate'"},
      {{"--db", "a", "--out", "b", "extra"},
       Action::usage_error,
       "",
       "",
       "unexpected argument 'extra'"},
      {{"--db", "a", "--out", "b", "-x"}, Action::usage_error, "", "", "unknown option '-x'"},
      // The order of Title for sources other than Access.
      {{"--db", "a.csv", "--sort", "polish", "--out", "b"},
       Action::export_dictionary,
       "a.csv",
       "b"},
      {{"--db=a.csv", "--out=b", "--sort=general", "--verbose"},
       Action::export_dictionary,
       "a.csv",
       "b"},
      {{"--db", "a", "--out", "b", "--sort", "latin"},
       Action::usage_error,
       "",
       "",
       "--sort takes general or polish, not 'latin'"},
      {{"--db", "a", "--out", "b", "--sort"},
       Action::usage_error,
       "",
       "",
       "--sort needs general or polish"},
  };
  // Every field is compared, error rows included, so an error must come with empty paths, and the
  // help row "-h --db a" must still carry "a" as the database path.
  for (const auto& c : cases) {
    std::string joined;
    // The brackets mark where each word starts and ends, so "--out=b b.xv1" shows as one word in
    // the trace.
    for (const auto& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const CliOptions options = parse_cli_options(c.args);
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.database_path, c.database);
    EXPECT_EQ(options.output_path, c.output);
    EXPECT_EQ(options.error, c.error);
  }
}

}  // namespace
}  // namespace xv::tabulo
