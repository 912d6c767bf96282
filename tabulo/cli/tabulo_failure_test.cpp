// The Tabulo program's command-line export when the database or the disk
// fail it: the error on stderr, exit status 1, the previous output exactly
// as it was and no temporary file left. (The export library's own failure
// cases, truncations at every page among them, are in
// dictionary_export_test.cpp.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "common/testing/failure_support.h"
#include "common/testing/running_program.h"
#include "common/testing/test_support.h"
#include "tabulo/testdata/fixture_path.h"

namespace xv::tabulo {
namespace {

namespace fs = std::filesystem;
using xv::testing::read_file;
using xv::testing::write_file;

class TabuloFailure : public xv::testing::TempDirTest {
 protected:
  void expect_failure(const std::string& database, const fs::path& output,
                      const std::string& message, bool previous_output = true) {
    const auto r = xv::testing::expect_failed_run(
        {xv::testing::program("Tabulo"), "--db", database, "--out", output.string()}, dir_, message,
        previous_output ? output : fs::path(), dir_);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(" in procedure cmdLexon_xv1_Click of Form frmMain\n"), std::string::npos)
        << r.err;
  }
};

TEST_F(TabuloFailure, DatabasesThatCannotBeRead) {
  const std::string whole = read_file(fixture("dictionary.mdb"));
  ASSERT_GT(whole.size(), 8192u);
  write_file(path("cut.mdb"), whole.substr(0, 8192));
  write_file(path("empty.mdb"), "");
  write_file(path("text.mdb"), "TitleLexon;TextLexon\nkot;cat\n");
  fs::create_directories(path("folder.mdb"));
  write_file(path("moj.xv1"), "previous");
  const struct {
    const char* database;
    const char* message;
  } cases[] = {
      {"text.mdb", "Error 3343 (Unrecognized database format 'text.mdb'.)"},
      {"cut.mdb", "Error 3343 (Unrecognized database format 'cut.mdb'.)"},
      {"empty.mdb", "Error 3343 (Unrecognized database format 'empty.mdb'.)"},
      {"folder.mdb",
       "Error 3051 (The Microsoft Jet database engine cannot open the file 'folder.mdb'."},
      {"missing.mdb", "Error 3024 (Could not find file 'missing.mdb'.)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.database);
    expect_failure(c.database, path("moj.xv1"), c.message);
  }
}

TEST_F(TabuloFailure, AnUnreadableDatabase) {
  if (xv::testing::running_as_root()) GTEST_SKIP() << "root reads files without read permission";
  fs::copy_file(fixture("dictionary.mdb"), path("secret.mdb"));
  fs::permissions(path("secret.mdb"), fs::perms::none);
  write_file(path("moj.xv1"), "previous");
  expect_failure("secret.mdb", path("moj.xv1"), "Error 3051 ");
}

TEST_F(TabuloFailure, AFullDisk) {
  const fs::path device = xv::testing::full_device(dir_);
  expect_failure(fixture("dictionary.mdb"), device, "Error 61 (Disk full: ", false);
  EXPECT_TRUE(xv::testing::is_character_device(device)) << "the device was replaced";

  xv::testing::TmpfsMount disk(path("disk"), 16 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why() << " (the RLIMIT_FSIZE export test stands in)";
  write_file(path("disk/moj.xv1"), "previous");
  expect_failure(fixture("dictionary.mdb"), path("disk/moj.xv1"), "Error 61 (Disk full: ");
}

TEST_F(TabuloFailure, AnOutputFolderThatTakesNoFiles) {
  const xv::testing::UnwritableFolder locked(
      path("locked"), [&] { write_file(path("locked/moj.xv1"), "previous"); });
  if (!locked.why_not().empty()) GTEST_SKIP() << locked.why_not();
  expect_failure(fixture("dictionary.mdb"), path("locked/moj.xv1"), "Error 70 ");
}

// An output that is the database, by its name or another (a hard or a
// symbolic link): refused before anything is written, the database kept.
TEST_F(TabuloFailure, AnOutputThatIsTheDatabase) {
  fs::copy_file(fixture("dictionary.mdb"), path("lexon.mdb"));
  const std::string bytes = read_file(path("lexon.mdb"));
  fs::create_hard_link(path("lexon.mdb"), path("hard.xv1"));
  fs::create_symlink("lexon.mdb", path("soft.xv1"));
  for (const char* output : {"lexon.mdb", "hard.xv1", "soft.xv1"}) {
    SCOPED_TRACE(output);
    expect_failure("lexon.mdb", path(output),
                   "Error 70 (Permission denied: '" + path(output).string() +
                       "' is the database being exported; choose another output file)",
                   false);
    EXPECT_EQ(read_file(path("lexon.mdb")), bytes);
  }
}

// --out /dev/stdout (in a /dev of its own where the test may make one, else
// a link of the test's own to the same place), through a pipe or into a
// file: the dictionary alone goes there, the result text to stderr.
TEST_F(TabuloFailure, StandardOutputAsTheOutputHoldsTheDictionaryAlone) {
  const auto reference =
      xv::testing::run({xv::testing::program("Tabulo"), "--db", fixture("dictionary_lowercase.mdb"),
                        "--out", path("reference.xv1").string()},
                       dir_);
  ASSERT_EQ(reference.status, 0) << reference.err;
  const std::string expected = read_file(path("reference.xv1"));
  xv::testing::for_each_standard_output_way(path("stdout-link"), [&](const auto& way) {
    xv::testing::Launch launch({xv::testing::program("Tabulo"), "--db",
                                fixture("dictionary_lowercase.mdb"), "--out", way.output},
                               dir_);
    way.apply(launch);
    const auto r = xv::testing::run(launch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "Plik xv1 zrobiony!\n");
    EXPECT_TRUE(fs::is_symlink(path("stdout-link")));
  });
}

// SIGTERM at the worst moment, the complete new file about to replace the
// old one (the program stops itself at its fsync): the temporary file is
// removed and the previous output kept.
TEST_F(TabuloFailure, ARunEndedBySigtermLeavesNothingBehind) {
  write_file(path("moj.xv1"), "previous");
  xv::testing::expect_signal_at_fsync_leaves_nothing(
      xv::testing::Launch({xv::testing::program("Tabulo"), "--db", fixture("dictionary.mdb"),
                           "--out", path("moj.xv1").string()},
                          dir_),
      SIGTERM, dir_);
  EXPECT_EQ(read_file(path("moj.xv1")), "previous");
}

// The window without a display: never an abort (134), but what to do
// instead, exit status 2, and nothing written.
TEST_F(TabuloFailure, TheWindowWithoutADisplay) {
  const std::string no_display =
      "Tabulo: the window needs a display, and DISPLAY and "
      "WAYLAND_DISPLAY are not set; to export without one: ";
  const std::string hint = "\nTry 'Tabulo --help'.\n";
  struct Case {
    std::vector<std::string> environment;
    std::vector<std::string> args;
    std::string err;  // the whole of it, or (ending in "...") its start
  } cases[] = {
      {{}, {"lexon.mdb", "out.xv1"}, no_display + "Tabulo --db lexon.mdb --out out.xv1" + hint},
      {{}, {}, no_display + "Tabulo --db DATABASE --out FILE" + hint},
      {{},
       {"a", "b", "c"},
       "Tabulo: too many paths for the window: 'c' (it takes DATABASE and FILE)" + hint},
      {{"QT_QPA_PLATFORM=xcb"},
       {"lexon.mdb"},
       "Tabulo: the window needs a display, and QT_QPA_PLATFORM is xcb but DISPLAY is not set; "
       "to export without one: Tabulo --db lexon.mdb --out FILE" +
           hint},
      // A display that is set but cannot be reached: Qt's own words, then ours.
      {{"QT_QPA_PLATFORM=xcb", "DISPLAY=:65000"}, {"lexon.mdb", "out.xv1"}, "..."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"/usr/bin/env",    "-u", "DISPLAY",        "-u",
                                     "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
    args.insert(args.end(), c.environment.begin(), c.environment.end());
    args.push_back(xv::testing::program("Tabulo"));
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = xv::testing::run(args, dir_);
    SCOPED_TRACE(c.environment.empty() ? "no display" : c.environment.back());
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    if (c.err == "...") {
      EXPECT_TRUE(
          r.err.ends_with("it could not be reached; to export without one: Tabulo --db "
                          "lexon.mdb --out out.xv1" +
                          hint))
          << r.err;
    } else {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_TRUE(entries().empty());
  }
}

}  // namespace
}  // namespace xv::tabulo
