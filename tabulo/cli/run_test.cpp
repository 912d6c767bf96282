/*
 * Exercises run() in process through parse_options and string streams. A table of argument lists
 * checks help, version and each usage error, matching output word for word or, where marked, by
 * prefix. A temporary directory test covers a successful export and a failed one that keeps the
 * previous output. It also covers the removal of an hour-old leftover temporary file, a CSV export
 * with --sort and --verbose, and the usage error for --sort on an Access database.
 */
#include "tabulo/cli/run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/testing/test_support.h"
#include "sources/testdata/fixture_path.h"
#include "tabulo/testdata/fixture_path.h"

namespace xv::tabulo {
namespace {

using xv::testing::read_file;

// One run's exit status and everything it wrote to each of the two streams.
struct Answer {
  int status;
  std::string out;
  std::string err;
};

Answer run_with(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  // parse_options feeds the Parsed overload, so a parse error reaches run() and comes back as a
  // usage error with status 2.
  const int status = run(parse_options(args), out, err);
  return {status, out.str(), err.str()};
}

// What the command line answers without exporting: one row per case, the
// words and the exit status.
TEST(TabuloRun, HelpVersionAndUsageErrors) {
  // Every usage error ends with this hint line after its message, so the expected err strings
  // append it.
  const std::string hint = "\nTry 'Tabulo --help'.\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;  // the whole of it, or (ending in "...") its start
    std::string err;
  } cases[] = {
      {{"--version"}, 0, "Tabulo 1.0.0\n", ""},
      {{"-V"}, 0, "Tabulo 1.0.0\n", ""},
      {{"--help"}, 0, "Usage: Tabulo [DATABASE [FILE]]         open the window\n...", ""},
      {{"--db", "a.mdb", "-h"}, 0, "Usage: Tabulo...", ""},
      {{"--dbase", "x"}, 2, "", "Tabulo: unknown option '--dbase'" + hint},
      {{"-db", "a.mdb", "-out", "b.xv1"},
       2,
       "",
       "Tabulo: unknown option '-db'; did you mean '--db'?" + hint},
      {{"lexon.mdb", "-x"}, 2, "", "Tabulo: unknown option '-x'" + hint},
      {{"a", "b", "c"},
       2,
       "",
       "Tabulo: too many paths for the window: 'c' (it takes DATABASE and FILE)" + hint},
      {{"--db", "a.mdb"}, 2, "", "Tabulo: --out PATH is missing" + hint},
      {{"--db", "a", "--out", "b", "extra"}, 2, "", "Tabulo: unexpected argument 'extra'" + hint},
      {{"--db", "a", "--db", "b", "--out", "c"}, 2, "", "Tabulo: --db is given twice" + hint},
      {{"--out"}, 2, "", "Tabulo: --out needs a path" + hint},
      {{"--db", "a.csv", "--out", "b", "--sort", "latin"},
       2,
       "",
       "Tabulo: --sort takes general or polish, not 'latin'" + hint},
      {{"--db", "a.csv", "--out", "b", "--sort"},
       2,
       "",
       "Tabulo: --sort needs general or polish" + hint},
  };
  for (const auto& c : cases) {
    std::string joined;
    // Bracketing each argument makes the trace show empty arguments or arguments with spaces
    // unambiguously.
    for (const auto& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const Answer r = run_with(c.args);
    EXPECT_EQ(r.status, c.status);
    if (c.out.ends_with("...")) {
      EXPECT_TRUE(r.out.starts_with(c.out.substr(0, c.out.size() - 3))) << r.out;
    } else {
      EXPECT_EQ(r.out, c.out);
    }
    EXPECT_EQ(r.err, c.err);
  }
}

class TabuloExport : public xv::testing::TempDirTest {};

TEST_F(TabuloExport, ExportsOrReportsTheError) {
  const std::string out = path("moj.xv1").string();

  // With a file as the output, the result text goes to out and err stays empty.
  const Answer done = run_with({"--db", fixture("dictionary_lowercase.mdb"), "--out", out});
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.out, "Plik xv1 zrobiony!\n");
  EXPECT_EQ(done.err, "");
  // Only the first seven bytes are compared. The explicit length lets the std::string keep its
  // embedded zero bytes.
  EXPECT_EQ(read_file(out).substr(0, 7), std::string("\x03\0\0\0ala", 7));

  // The same output path is reused so that the failed export can be checked against the file the
  // first run wrote.
  const Answer failed = run_with({"--db", fixture("dictionary_null_title.mdb"), "--out", out});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err.rfind("Error 94 (Invalid use of Null", 0), 0u) << failed.err;
  EXPECT_TRUE(failed.err.ends_with(") in procedure cmdLexon_xv1_Click of Form frmMain\n"));
  EXPECT_EQ(read_file(out).substr(0, 7), std::string("\x03\0\0\0ala", 7));  // kept

  // A temporary file left by an export that was killed is removed, and said.
  const std::string leftover = path(".moj.xv1.tmp-Ab12Cd").string();
  xv::testing::write_file(leftover, "left over");
  std::filesystem::last_write_time(
      leftover, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  // The joined spelling --out=PATH is exercised here alongside the separate one used above.
  const Answer replaced = run_with({"--db", fixture("dictionary.mdb"), "--out=" + out});
  EXPECT_EQ(replaced.status, 0);
  EXPECT_EQ(replaced.out, "Plik xv1 zrobiony!\n");
  // The leftover note comes before the substitution note, which is the order run_export writes
  // them in.
  EXPECT_EQ(
      replaced.err,
      "Tabulo: removed " + leftover +
          ", a temporary file left by an earlier run that did not finish\n"
          "Tabulo: 3 characters outside Windows-1250 were written as '?' (an emoji as two)\n");
  // The removal is checked on disk as well as in the message.
  EXPECT_FALSE(std::filesystem::exists(leftover));

  // Other sources: --sort, --verbose, the encoding read said on stderr;
  // --sort for an Access database is a usage error.
  const std::string csv = sources::source_fixture("hyphens.csv");
  // With both flags, --verbose adds a record count to the report on out, while the encoding note
  // still goes to err.
  const Answer sorted = run_with({"--db", csv, "--out", out, "--sort", "polish", "--verbose"});
  EXPECT_EQ(sorted.status, 0);
  EXPECT_EQ(sorted.out, "Plik xv1 zrobiony!\n51 records written\n");
  EXPECT_EQ(sorted.err, "Tabulo: " + csv + ": read as UTF-8 (byte order mark)\n");
  const Answer access =
      run_with({"--db", fixture("dictionary.mdb"), "--out", out, "--sort=general"});
  EXPECT_EQ(access.status, 2);
  // The error names the database path as it was given and ends with the usual hint.
  EXPECT_EQ(access.err, "Tabulo: --sort does not apply to the Access database '" +
                            fixture("dictionary.mdb") +
                            "': it keeps its own sort order\nTry 'Tabulo --help'.\n");
}

}  // namespace
}  // namespace xv::tabulo
