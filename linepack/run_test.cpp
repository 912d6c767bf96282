// linepack's run() in this process: the words and the exit status of each
// command line, with the files in a temporary folder ("@/" in a case stands
// for it). The program's own behaviour beyond run() (the working folder,
// full disks, signals) is tested by running it: linepack_program_test.cpp.
#include "linepack/run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/testing/test_support.h"
#include "linepack/options.h"

namespace xv::linepack {
namespace {

using namespace std::string_literals;

class LinepackRun : public xv::testing::TempDirTest {
 protected:
  // `text` with every "@/" made the temporary folder.
  std::string in_dir(std::string text) const {
    const std::string folder = dir_.string() + "/";
    for (std::size_t at = 0; (at = text.find("@/", at)) != std::string::npos;) {
      text.replace(at, 2, folder);
      at += folder.size();
    }
    return text;
  }
};

std::string usage(const std::string& message) {
  return "linepack: " + message + "\nTry 'linepack --help'.\n";
}

const std::string kKot = "kot\r\nA\r\n";
const std::string kKotPacked = "\x03\x00\x00\x00kot\x01\x00\x00\x00\x41"s;

TEST_F(LinepackRun, SaysWhatItDidAndExits) {
  struct Case {
    std::vector<std::string> args;
    std::string input;  // written to @/in.txt first
    int status;
    std::string out, err;
    std::string output;  // expected in @/out.xv1 afterwards ("old" when untouched)
    // Temporary files left by runs that did not finish (made before the
    // run, changed an hour ago), and those of them that stay.
    std::vector<std::string> leftovers = {};
    std::vector<std::string> kept = {};
  } cases[] = {
      {{"@/in.txt", "@/out.xv1"}, kKot, 0, "Gotowe\n", "", kKotPacked},
      {{"--no-sync", "--", "@/in.txt", "@/out.xv1"}, kKot, 0, "Gotowe\n", "", kKotPacked},
      {{"--version"}, kKot, 0, "linepack 1.0.0\n", "", "old"},
      {{"-V", "--bogus"}, kKot, 0, "linepack 1.0.0\n", "", "old"},
      {{"--bogus", "@/in.txt", "@/out.xv1"}, kKot, 1, "", usage("unknown option '--bogus'"), "old"},
      {{"--from_utf8", "@/in.txt", "@/out.xv1"},
       kKot,
       1,
       "",
       usage("unknown option '--from_utf8'; did you mean '--from-utf8'?"),
       "old"},
      {{"-x", "@/in.txt"}, kKot, 1, "", usage("unknown option '-x'"), "old"},
      {{"@/in.txt", "@/out.xv1", "@/c"}, kKot, 1, "", usage("too many arguments: '@/c'"), "old"},
      {{"", "@/out.xv1"}, kKot, 1, "", usage("empty file name"), "old"},
      {{"@/missing.txt", "@/out.xv1"},
       kKot,
       1,
       "Nie moge odnalezc pliku @/missing.txt\n",
       "linepack: cannot open @/missing.txt: No such file or directory\n",
       "old"},
      // The output's own leftovers are removed, and said; no other's.
      {{"@/in.txt", "@/out.xv1"},
       kKot,
       0,
       "Gotowe\n",
       "linepack: removed @/.out.xv1.tmp-Ab12Cd, a temporary file left by an earlier run that did "
       "not finish\n",
       kKotPacked,
       {".out.xv1.tmp-Ab12Cd", ".in.xv1.tmp-Ab12Cd", ".out.xv1.tmp-Ab"},
       {".in.xv1.tmp-Ab12Cd", ".out.xv1.tmp-Ab"}},
      // A folder cannot be replaced by the output: said before the input is read.
      {{"@/in.txt", "@/"}, kKot, 1, "", "linepack: cannot replace @/: Is a directory\n", "old"},
      {{"@/in.txt", "@/in.txt"},
       kKot,
       1,
       "",
       "linepack: the output @/in.txt is the input file; give another name\n",
       "old"},
      {{"--from-utf8", "@/in.txt", "@/out.xv1"},
       "kot\nA\npi\xC5s\nB\n",
       1,
       "",
       "linepack: @/in.txt:3:3: error: malformed UTF-8; is the file in Windows-1250? Then run "
       "without --from-utf8\n",
       "old"},
      {{"@/in.txt", "@/out.xv1"},
       "a\0b\nA\n"s + std::string(300, 't') + "\nB\nkot",
       0,
       "Gotowe\n",
       "linepack: @/in.txt:1: warning: NUL byte in the line; written as data, keyindex ends "
       "the field there\n"
       "linepack: @/in.txt:3: warning: title of 300 bytes, over the 255 a key index holds; "
       "written whole, keyindex will cut it\n"
       "linepack: @/in.txt:5: warning: the last title has no text line; written with an "
       "empty text\n",
       ""},
      // UTF-8 packed as Windows-1250: the bytes as they are, and the fix.
      {{"@/in.txt", "@/out.xv1"},
       "wiecz\xC3\xB3r\nevening\n",
       0,
       "Gotowe\n",
       "linepack: @/in.txt:1: warning: the input is UTF-8 (\"wiecz\xC3\xB3r\" is its first line "
       "with letters beyond ASCII) but was packed byte for byte as Windows-1250; run again with "
       "--from-utf8 to convert it\n",
       "\x08\x00\x00\x00"
       "wiecz\xC3\xB3r\x07\x00\x00\x00"
       "evening"s},
      {{"--from-utf8", "@/in.txt", "@/out.xv1"},
       "wiecz\xC3\xB3r\nevening\n",
       0,
       "Gotowe\n",
       "",
       "\x07\x00\x00\x00"
       "wiecz\xF3r\x07\x00\x00\x00"
       "evening"s},
      {{"@/in.txt", "@/out.xv1"},
       "\xFF\xFEk\0o\0t\0\r\0\n\0A\0\r\0\n\0"s,
       1,
       "",
       "linepack: @/in.txt: error: the input is UTF-16 (it starts with the byte order mark FF "
       "FE), which linepack does not read; convert it to UTF-8 and pack that with --from-utf8, "
       "e.g.: iconv -f UTF-16 -t UTF-8 @/in.txt > @/in.txt.utf8 && linepack --from-utf8 "
       "@/in.txt.utf8\n",
       "old"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    std::string joined;
    for (const std::string& arg : c.args) {
      args.push_back(in_dir(arg));
      joined += "[" + arg + "]";
    }
    SCOPED_TRACE(joined);
    xv::testing::write_file(path("in.txt"), c.input);
    xv::testing::write_file(path("out.xv1"), "old");
    for (const std::string& name : c.leftovers) {
      xv::testing::write_file(path(name), "left over");
      std::filesystem::last_write_time(
          path(name), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    std::ostringstream out, err;
    EXPECT_EQ(run(parse_options(args), out, err), c.status);
    EXPECT_EQ(out.str(), in_dir(c.out));
    EXPECT_EQ(err.str(), in_dir(c.err));
    if (!c.output.empty()) {
      EXPECT_EQ(xv::testing::read_file(path("out.xv1")), c.output);
    }
    std::vector<std::string> expected = c.kept;
    expected.insert(expected.end(), {"in.txt", "out.xv1"});
    EXPECT_EQ(entries(), expected);
    for (const std::string& name : c.kept) std::filesystem::remove(path(name));
  }
}

TEST_F(LinepackRun, HelpNamesEveryOption) {
  for (const char* help : {"--help", "-h"}) {
    std::ostringstream out, err;
    EXPECT_EQ(run(parse_options(std::vector<std::string>{"--bogus", help}), out, err), 0);
    EXPECT_EQ(out.str(), help_text());
    EXPECT_EQ(err.str(), "");
    for (const char* option : {"--from-utf8", "--no-sync", "--help", "--version", "--"}) {
      EXPECT_NE(out.str().find(option), std::string::npos) << option;
    }
  }
}

}  // namespace
}  // namespace xv::linepack
