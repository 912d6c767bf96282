// keyindex's run() in this process: what each command line that converts
// nothing prints, and its exit status. (The conversions themselves, which
// write files in the working directory, run the program:
// keyindex_cli_test.cpp.)
#include "keyindex/run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "keyindex/options.h"

namespace xv::keyindex {
namespace {

// The exit status of one call of run(), with all it wrote on each of its two streams.
struct Ran {
  int status;
  std::string out;
  std::string err;
};

// Parses `args` as the program would and runs them against string streams, so each case's output
// can be compared whole.
Ran run_with(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = run(parse_options(args), out, err);
  return {status, out.str(), err.str()};
}

// What run writes on `err` for a usage error: the message after the program name, then the line
// pointing to --help.
std::string usage(const std::string& message) {
  return "keyindex: " + message + "\nTry 'keyindex --help'.\n";
}

TEST(KeyindexRun, CommandLinesThatConvertNothing) {
  // A base name in a folder that does not exist, so that opening its .xv1 input fails with "No
  // such file or directory" and no conversion gets as far as writing files.
  const std::string missing = "/nonexistent-folder-of-keyindex-tests/missing";
  // Each case gives the arguments, the exit status and the exact out and err texts. The version
  // cases show that -V answers even with a pair given. The last case shows that the pair is tried
  // first ("Converting..." on out) and that the unpaired label's usage error follows its failure.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--version"}, 0, "keyindex 1.0.0\ncontact link: " KEYINDEX_TEST_CONTACT_LINK "\n", ""},
      {{"-V", "PL", "words"},
       0,
       "keyindex 1.0.0\ncontact link: " KEYINDEX_TEST_CONTACT_LINK "\n",
       ""},
      {{"--no-sync"}, 1, "", usage("no LABEL BASENAME pair given")},
      {{"--"}, 1, "", usage("no LABEL BASENAME pair given")},
      {{"--nosync", "PL", "words"},
       1,
       "",
       usage("unknown option '--nosync'; did you mean '--no-sync'?")},
      {{"PL", "words", "-x"}, 1, "", usage("unknown option '-x'")},
      {{"-no-sync", "PL", "words"},
       1,
       "",
       usage("unknown option '-no-sync'; did you mean '--no-sync'?")},
      {{"--no-sync=yes", "PL", "words"}, 1, "", usage("option '--no-sync' takes no value")},
      {{"PL"}, 1, "", usage("\"PL\" has no base name after it; nothing converted for it")},
      {{"a-label-of-16-by", missing},
       1,
       "",
       "keyindex: dictionary label \"a-label-of-16-by\" is 16 bytes long; at most 15 bytes fit "
       "the header\n"},
      {{"ŁÓDŹ 東京", missing},
       1,
       "",
       "keyindex: dictionary label \"ŁÓDŹ 東京\": '東' has no Windows-1250 form, the code page "
       "of key index files\n"},
      {{"ŻÓŁWIĄTKOĘŻÓŁWIĄ", missing},
       1,
       "",
       "keyindex: dictionary label \"ŻÓŁWIĄTKOĘŻÓŁWIĄ\" is 16 characters long; at most 15 fit "
       "the header\n"},
      {{"PL", missing, "DE"},
       1,
       "Converting...\n",
       "keyindex: cannot open " + missing + ".xv1: No such file or directory\n" +
           usage("\"DE\" has no base name after it; nothing converted for it")},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += "[" + a + "]";
    // The arguments in brackets name the failing case, keeping empty arguments and spaces visible.
    SCOPED_TRACE(joined);
    const Ran ran = run_with(c.args);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.out, c.out);
    EXPECT_EQ(ran.err, c.err);
  }
}

// --help or -h answers with the help text and status 0 even when pairs come before it and an
// unknown option follows it.
TEST(KeyindexRun, HelpNamesEveryOption) {
  for (const char* help : {"--help", "-h"}) {
    const Ran ran = run_with({"PL", "words", help, "--bogus"});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(ran.out, help_text());
    // Each option named here must appear somewhere in the help text.
    for (const char* option : {"--no-sync", "--help", "--version", "--"}) {
      EXPECT_NE(ran.out.find(option), std::string::npos) << option;
    }
  }
}

}  // namespace
}  // namespace xv::keyindex
