/*
 * Checks parse_options against a table of argument lists, each with the expected action and paths
 * or the expected usage error. Each row is parsed on its own. The status message must equal the
 * expected error, and the status must be of kind usage exactly when an error is expected. Only
 * rows without an error have their action and paths compared.
 */
#include "tabulo/cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xv::tabulo {
namespace {

using Action = Options::Action;

struct ParseCase {
  std::vector<std::string> args;
  Action action;  // for a usage error: the action of the default Options
  std::string database = "";
  std::string output = "";
  std::string error = "";  // the usage error, empty when the line is right
};

// Beyond the plain window and export cases, the rows check three more things. Toolkit options and
// their values are skipped wherever they stand: "-style fusion a.mdb -platform xcb b.xv1" gives
// two paths. A third path is still counted between toolkit options. "--sort=" with nothing after
// the equals sign is a bad value, not a missing one.
TEST(TabuloOptions, Table) {
  const std::vector<ParseCase> cases = {
      {{}, Action::window},
      {{"-platform", "offscreen"}, Action::window},  // the window toolkit's own
      {{"-style=fusion", "-reverse", "-platform", "-db"}, Action::window},  // "-db": a value
      // Any other single-dash argument is a mistake, not a path.
      {{"-db", "a.mdb", "-out", "b.xv1"},
       Action::window,
       "",
       "",
       "unknown option '-db'; did you mean '--db'?"},
      {{"a.mdb", "-x"}, Action::window, "", "", "unknown option '-x'"},
      {{"-platform", "offscreen", "-out", "b.xv1"},
       Action::window,
       "",
       "",
       "unknown option '-out'; did you mean '--out'?"},
      {{"-version"},
       Action::window,
       "",
       "",
       "unknown option '-version'; did you mean '--version'?"},
      // Paths without options fill the window's boxes.
      {{"lexon.mdb"}, Action::window, "lexon.mdb"},
      {{"lexon.mdb", "out.xv1"}, Action::window, "lexon.mdb", "out.xv1"},
      {{"--", "-a.mdb", "--out"}, Action::window, "-a.mdb", "--out"},
      {{"a.mdb", "--", "--help"}, Action::window, "a.mdb", "--help"},
      {{"a", "b", "c"},
       Action::window,
       "",
       "",
       "too many paths for the window: 'c' (it takes DATABASE and FILE)"},
      {{"--", "a", "b", "c"},
       Action::window,
       "",
       "",
       "too many paths for the window: 'c' (it takes DATABASE and FILE)"},
      // The toolkit's options and their values are not paths.
      {{"-style", "fusion", "a.mdb", "-platform", "xcb", "b.xv1"},
       Action::window,
       "a.mdb",
       "b.xv1"},
      {{"-reverse", "a.mdb", "-style=fusion"}, Action::window, "a.mdb"},
      {{"-style", "fusion", "a", "b", "c"},
       Action::window,
       "",
       "",
       "too many paths for the window: 'c' (it takes DATABASE and FILE)"},
      {{"--db", "a.mdb", "--out", "b.xv1", "--"}, Action::export_dictionary, "a.mdb", "b.xv1"},
      {{"--db", "a.mdb", "--", "--out", "b.xv1"},
       Action::window,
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
      {{"--db", "a.mdb"}, Action::window, "", "", "--out PATH is missing"},
      {{"--out", "b"}, Action::window, "", "", "--db PATH is missing"},
      {{"--db"}, Action::window, "", "", "--db needs a path"},
      {{"--db", "a", "--db", "b", "--out", "c"}, Action::window, "", "", "--db is given twice"},
      {{"--frobnicate"}, Action::window, "", "", "unknown option '--frobnicate'"},
      {{"--db", "a", "--out", "b", "extra"}, Action::window, "", "", "unexpected argument 'extra'"},
      {{"--db", "a", "--out", "b", "-x"}, Action::window, "", "", "unknown option '-x'"},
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
       Action::window,
       "",
       "",
       "--sort takes general or polish, not 'latin'"},
      {{"--db", "a", "--out", "b", "--sort"},
       Action::window,
       "",
       "",
       "--sort needs general or polish"},
      {{"--db", "a", "--out", "b", "--sort="},
       Action::window,
       "",
       "",
       "--sort takes general or polish, not ''"},
      {{"-sort", "polish"},
       Action::window,
       "",
       "",
       "unknown option '-sort'; did you mean '--sort'?"},
  };
  // The arguments go into the trace in brackets, so a failing row shows its input word by word, as
  // for "--out=b b.xv1".
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const Parsed parsed = parse_options(c.args);
    EXPECT_EQ(parsed.status.message(), c.error);
    // Checking the kind as well as the message catches an error reported with another kind, or a
    // usage status that carries an empty message.
    EXPECT_EQ(parsed.status.is(StatusKind::usage), !c.error.empty());
    // Error rows stop here, so their action and path fields are never compared.
    if (!c.error.empty()) continue;
    // For "-h --db a", the help action must still come with the database path filled.
    EXPECT_EQ(parsed.options.action, c.action);
    EXPECT_EQ(parsed.options.database_path, c.database);
    EXPECT_EQ(parsed.options.output_path, c.output);
  }
}

}  // namespace
}  // namespace xv::tabulo
