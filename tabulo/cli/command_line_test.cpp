/*
 * Runs run_command_line end to end with stdout and stderr captured, and checks exit statuses, the
 * text on each stream and the file written. The export test makes its own temporary folder,
 * exports several fixtures in turn into the same output path, and removes the file and the folder
 * at the end. A failing export must leave the file from the earlier run in place.
 */
#include "tabulo/cli/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sources/testdata/fixture_path.h"
#include "tabulo/testdata/fixture_path.h"

namespace xv::tabulo {
namespace {

// The result of one run: the status (nullopt when the window would open) and the text captured
// from each stream.
struct CliRun {
  std::optional<int> status;
  std::string out;
  std::string err;
};

// Puts the program name first and builds a null-terminated argv whose pointers point into args, so
// args must outlive the call; argc counts the words without that null.
CliRun run(std::vector<std::string> args) {
  args.insert(args.begin(), "Tabulo");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  CliRun r;
  r.status = run_command_line(static_cast<int>(args.size()), argv.data());
  r.out = ::testing::internal::GetCapturedStdout();
  r.err = ::testing::internal::GetCapturedStderr();
  return r;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CommandLine, WithoutOurArgumentsTheWindowOpens) {
  EXPECT_EQ(run({}).status, std::nullopt);
  EXPECT_EQ(run({"-platform", "offscreen"}).status, std::nullopt);
}

TEST(CommandLine, HelpVersionAndWrongArguments) {
  const CliRun version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Tabulo 1.0.0\n");
  EXPECT_EQ(run({"-V"}).out, "Tabulo 1.0.0\n");
  const CliRun help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--db DATABASE --out FILE"), std::string::npos);
  const CliRun wrong = run({"--dbase", "x"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, "Tabulo: unknown option '--dbase'\nTry 'Tabulo --help'.\n");
  const CliRun single_dash = run({"-db", "a.mdb", "-out", "b.xv1"});
  EXPECT_EQ(single_dash.status, 2);
  EXPECT_EQ(single_dash.out, "");
  EXPECT_EQ(single_dash.err,
            "Tabulo: unknown option '-db'; did you mean '--db'?\nTry 'Tabulo --help'.\n");
}

// The three Access runs depend on their order: the first writes the file, the second fails and
// must leave its bytes unchanged, and the third replaces it.
TEST(CommandLine, ExportsOrReportsTheError) {
  std::string folder =
      ::testing::TempDir() + "tabulo_cli." + std::to_string(::getpid()) + "-XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in place, which is why folder is a mutable string and its
  // data() is passed.
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const std::string out = folder + "/moj.xv1";

  const CliRun done = run({"--db", fixture("dictionary_lowercase.mdb"), "--out", out});
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.out, "Plik xv1 zrobiony!\n");
  EXPECT_EQ(done.err, "");
  // The expected prefix holds zero bytes, so its length 7 is given explicitly to keep them in the
  // string.
  EXPECT_EQ(read_file(out).substr(0, 7), std::string("\x03\0\0\0ala", 7));

  const CliRun failed = run({"--db", fixture("dictionary_null_title.mdb"), "--out", out});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err.rfind("Error 94 (Invalid use of Null", 0), 0u) << failed.err;
  EXPECT_NE(failed.err.find(") in procedure cmdLexon_xv1_Click of Form frmMain\n"),
            std::string::npos);
  EXPECT_EQ(read_file(out).substr(0, 7), std::string("\x03\0\0\0ala", 7));  // kept

  const CliRun replaced = run({"--db", fixture("dictionary.mdb"), "--out", out});
  EXPECT_EQ(replaced.status, 0);
  EXPECT_EQ(replaced.err,
            "Tabulo: 3 characters outside Windows-1250 were written as '?' (an emoji as two)\n");

  // Other sources: --sort, --verbose, the encoding read said on stderr;
  // --sort for an Access database is a usage error.
  const std::string csv = sources::source_fixture("hyphens.csv");
  // With --verbose, the record count follows the result line on stdout, while the note on how the
  // source was read goes to stderr.
  const CliRun sorted = run({"--db", csv, "--out", out, "--sort", "polish", "--verbose"});
  EXPECT_EQ(sorted.status, 0);
  EXPECT_EQ(sorted.out, "Plik xv1 zrobiony!\n51 records written\n");
  EXPECT_EQ(sorted.err, "Tabulo: " + csv + ": read as UTF-8 (byte order mark)\n");
  // "--sort=general" passes the parser and is rejected by the export for an Access database, which
  // still gives exit 2 and the help hint.
  const CliRun access = run({"--db", fixture("dictionary.mdb"), "--out", out, "--sort=general"});
  EXPECT_EQ(access.status, 2);
  EXPECT_EQ(access.err, "Tabulo: --sort does not apply to the Access database '" +
                            fixture("dictionary.mdb") +
                            "': it keeps its own sort order\nTry 'Tabulo --help'.\n");
  EXPECT_EQ(run({"--db", csv, "--out", out, "--sort", "latin"}).err,
            "Tabulo: --sort takes general or polish, not 'latin'\nTry 'Tabulo --help'.\n");

  ::unlink(out.c_str());
  ::rmdir(folder.c_str());
}

}  // namespace
}  // namespace xv::tabulo
