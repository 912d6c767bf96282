/*
 * Runs xv2tool from start to end through parse_options and run with captured streams, on index
 * files built by the test index builder in a temporary directory. The fixture's run() keeps the
 * last call's stdout and stderr in out_ and err_, so each check reads them right after its call.
 * The cases cover help, version and usage errors with their hints, missing and non-index inputs,
 * lookups by keys and by word, verify, info, unpack with a leftover temporary, and damaged files,
 * each with its exit status.
 */
#include "xv2tool/run.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "common/testing/test_support.h"
#include "format/packed_record.h"
#include "format/test_index_builder.h"

namespace xv::xv2tool {
namespace {

namespace fs = std::filesystem;
using namespace format::test;

class Xv2toolRun : public xv::testing::TempDirTest {
 protected:
  // Writes in binary mode, so Windows-1250 bytes such as 0xA3 reach the file exactly as given.
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Goes through the Parsed overload, so usage errors take the same path as on the real command
  // line.
  int run(const std::vector<std::string>& args) {
    std::ostringstream o, e;
    const int status = xv2tool::run(parse_options(args), o, e);
    out_ = o.str();
    err_ = e.str();
    return status;
  }

  std::string out_, err_;
};

TEST_F(Xv2toolRun, HelpVersionAndUsageErrors) {
  EXPECT_EQ(run({"--help"}), kExitOk);
  EXPECT_NE(out_.find("Usage: xv2tool COMMAND"), std::string::npos);
  for (const char* command : {"info", "verify", "lookup", "unpack"}) {
    EXPECT_EQ(run({command, "--help"}), kExitOk) << command;
    EXPECT_NE(out_.find(std::string("Usage: xv2tool ") + command), std::string::npos);
  }

  // One row per case: what is said on stderr, and the exit status.
  const std::string file = write("a.xv2", build_index(two_records(), two_records_nodes()));
  // The hint that ends every lookup usage error in the table below.
  const std::string lookup_hint = "\nTry 'xv2tool lookup --help'.\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--version"}, kExitOk, "xv2tool 1.0.0\n", ""},
      {{"-V"}, kExitOk, "xv2tool 1.0.0\n", ""},
      {{}, kExitUsage, "", "xv2tool: no command given\nTry 'xv2tool --help'.\n"},
      {{"frobnicate"},
       kExitUsage,
       "",
       "xv2tool: unknown command 'frobnicate'\nTry 'xv2tool --help'.\n"},
      {{"--verison"},
       kExitUsage,
       "",
       "xv2tool: unknown option '--verison'; did you mean '--version'?\nTry 'xv2tool --help'.\n"},
      {{"info"}, kExitUsage, "", "xv2tool: info takes one file\nTry 'xv2tool info --help'.\n"},
      {{"info", file, file},
       kExitUsage,
       "",
       "xv2tool: info takes one file\nTry 'xv2tool info --help'.\n"},
      {{"verify"},
       kExitUsage,
       "",
       "xv2tool: verify takes one file\nTry 'xv2tool verify --help'.\n"},
      {{"lookup", file}, kExitUsage, "", "xv2tool: lookup takes a file and the keys" + lookup_hint},
      {{"lookup", file, "5210"},
       kExitUsage,
       "",
       "xv2tool: the keys \"5210\" are not phone keys 2 to 9" + lookup_hint},
      {{"lookup", file, "23a"},
       kExitUsage,
       "",
       "xv2tool: the keys \"23a\" are not phone keys 2 to 9" + lookup_hint},
      {{"lookup", file, "--word"}, kExitUsage, "", "xv2tool: --word needs a word" + lookup_hint},
      {{"lookup", file, "--word", "a b"},
       kExitUsage,
       "",
       "xv2tool: the word \"a b\" cannot be typed: ' ' at column 2 is on no phone key" +
           lookup_hint},
      {{"lookup", file, "--bogus", "2"},
       kExitUsage,
       "",
       "xv2tool: unknown option '--bogus'" + lookup_hint},
      {{"unpack", file},
       kExitUsage,
       "",
       "xv2tool: unpack takes a file and an output file\nTry 'xv2tool unpack --help'.\n"},
      // A word that folds to nothing searches nothing: nothing listed, status 1.
      {{"lookup", file, "--word", "Жук"},
       kExitBadFile,
       "",
       "xv2tool: nothing searched: the word \"Жук\" begins with 'Ж', which has no key\n"},
      {{"lookup", file, "--word", ""},
       kExitBadFile,
       "",
       "xv2tool: nothing searched: the word is empty\n"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    // Both streams are compared in full, so any extra or missing line fails the row.
    EXPECT_EQ(run(c.args), c.status);
    EXPECT_EQ(out_, c.out);
    EXPECT_EQ(err_, c.err);
  }
}

TEST_F(Xv2toolRun, MissingAndForeignFiles) {
  // This path is never created, so opening it fails with ENOENT.
  const std::string missing = (dir_ / "missing.xv2").string();
  // A file in the packed record format that unpack writes, used as input of the wrong kind for the
  // index commands.
  const std::string packed = write("words.xv1", [] {
    std::string b;
    encode_packed_record(b, "kot", std::string(100, 'x'));
    return b;
  }());
  // Each command gets its own extra operand, so the failure comes from the file and not from
  // usage.
  for (const char* command : {"info", "verify", "lookup", "unpack"}) {
    std::vector<std::string> args = {command, missing};
    if (std::string(command) == "lookup") args.push_back("2");
    if (std::string(command) == "unpack") args.push_back((dir_ / "out.xv1").string());
    EXPECT_EQ(run(args), kExitBadFile) << command;
    EXPECT_NE(err_.find("cannot open " + missing + ": No such file or directory"),
              std::string::npos)
        << err_;
    if (std::string(command) == "verify") continue;  // verify reports the header instead
    args[1] = packed;
    EXPECT_EQ(run(args), kExitBadFile) << command;
    EXPECT_NE(err_.find(packed + " is not a key index file (.xv2): the word at offset 20"),
              std::string::npos)
        << err_;
  }
  // Verify accepts the header and lists its faulty word on `out` as a problem, again with status
  // 1.
  EXPECT_EQ(run({"verify", packed}), kExitBadFile);
  EXPECT_NE(out_.find("offset 20: the fixed word is"), std::string::npos);
  // None of the failed unpack runs above left an output file.
  EXPECT_FALSE(fs::exists(dir_ / "out.xv1"));

  // An endless input is read only as far as its header declares: refused
  // at once instead of read until memory runs out.
  for (const char* command : {"info", "lookup", "unpack"}) {
    std::vector<std::string> args = {command, "/dev/zero"};
    if (std::string(command) == "lookup") args.push_back("2");
    if (std::string(command) == "unpack") args.push_back((dir_ / "out.xv1").string());
    EXPECT_EQ(run(args), kExitBadFile) << command;
    // The whole of `err` is compared, so the refusal must be the only line written.
    EXPECT_EQ(err_,
              "xv2tool: /dev/zero is not a key index file (.xv2): the word at offset 20 "
              "is 0, not 44\n");
  }
  EXPECT_EQ(run({"verify", "/dev/zero"}), kExitBadFile);
  EXPECT_NE(out_.find("offset 20: the fixed word is 0, not 44"), std::string::npos);
}

TEST_F(Xv2toolRun, LookupVerifyInfoAndUnpack) {
  // Record 5 gets a tab, a line end and a backslash in its text, so the test can check escaping
  // against --raw.
  std::vector<TestRecord> records = seven_records();
  records[5].text = "cat\tkitten\nline\\2";
  const std::string file = write("seven.xv2", build_index(records, seven_records_nodes()));

  // The keys 568 match records 5 and 6, both titled "kot". Each of the tab, newline and backslash
  // comes out as a backslash sequence.
  EXPECT_EQ(run({"lookup", file, "568"}), kExitOk);
  EXPECT_EQ(out_, "5\tkot\tcat\\tkitten\\nline\\\\2\n6\tkot\tt6\n");
  EXPECT_EQ(run({"lookup", "--raw", file, "568"}), kExitOk);
  EXPECT_EQ(out_, "5\tkot\tcat\tkitten\nline\\2\n6\tkot\tt6\n");
  // The upper-case word is folded and finds the same entries as its keys: records 1 and 2, "ale"
  // and "alf".
  EXPECT_EQ(run({"lookup", file, "--word", "ALE"}), kExitOk);
  EXPECT_EQ(out_, "1\tale\tt1\n2\talf\tt2\n");
  // A prefix search on 25 adds "ala" to the two exact matches of the longer keys.
  EXPECT_EQ(run({"lookup", "--prefix", file, "25"}), kExitOk);
  EXPECT_EQ(out_, "0\tala\tt0\n1\tale\tt1\n2\talf\tt2\n");
  // No match still gives status 0, with the note on `err` and nothing on `out`.
  EXPECT_EQ(run({"lookup", file, "9"}), kExitOk);
  EXPECT_EQ(out_, "");
  EXPECT_NE(err_.find("no entries with the keys 9"), std::string::npos);

  EXPECT_EQ(run({"verify", file}), kExitOk);
  EXPECT_EQ(out_, file + ": sound (7 records, 9 nodes)\n");
  EXPECT_EQ(run({"info", file}), kExitOk);
  // Info counts the records that the trie does not reach; here 2 of the 7 are duplicates.
  EXPECT_NE(out_.find("records not in the trie:     2 (dropped duplicates)"), std::string::npos);

  // A temporary file left by an unpacking that was killed is removed, and said.
  const std::string leftover = write(".back.xv1.tmp-Ab12Cd", "left over");
  // Its modification time is set an hour back before the run that is expected to remove it.
  fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::hours(1));
  const std::string out = (dir_ / "back.xv1").string();
  EXPECT_EQ(run({"unpack", file, out}), kExitOk);
  // The note goes to `out` because the records went to a file and not to stdout.
  EXPECT_EQ(out_, "Wrote 7 records to " + out + "\n");
  EXPECT_EQ(err_, "xv2tool: removed " + leftover +
                      ", a temporary file left by an earlier run that did not finish\n");
  EXPECT_FALSE(fs::exists(leftover));
  std::string expected;
  // The expected bytes are all seven records in order, including those left out of the trie.
  for (const TestRecord& r : records) encode_packed_record(expected, r.title, r.text);
  std::ifstream in(out, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
}

TEST_F(Xv2toolRun, WordsAreConvertedFromUtf8AndFolded) {
  // "Łódź" in Windows-1250: A3 F3 64 9F, keys 5 6 3 9.
  const std::string file =
      write("l.xv2", build_index({{"\xa3\xf3\x64\x9f", "miasto"}}, {{{4, rec(0)}}}));
  // The word is converted from UTF-8 and folded to match the title; the title is shown back in
  // UTF-8.
  EXPECT_EQ(run({"lookup", file, "--word", "ŁÓDŹ"}), kExitOk);
  EXPECT_EQ(out_, "0\tŁódź\tmiasto\n");
  EXPECT_EQ(run({"lookup", file, "5639"}), kExitOk);
  EXPECT_EQ(out_, "0\tŁódź\tmiasto\n");
}

// --word says on stderr when folding ended the word before its end: what
// was searched, and where the word ended (in characters).
TEST_F(Xv2toolRun, WordsCutByFoldingAreReported) {
  // "na", keys 6 2: one leaf in the root's slot of key 6.
  const std::string file = write("na.xv2", build_index({{"na", "on"}}, {{{5, rec(0)}}}));
  // Folding stops at 'ï', the third character, so only "na" is searched, with the cut reported on
  // `err`.
  EXPECT_EQ(run({"lookup", file, "--word", "naïve"}), kExitOk);
  EXPECT_EQ(out_, "0\tna\ton\n");
  EXPECT_EQ(err_,
            "xv2tool: searched 'na', keys 6-2: the word ends at 'ï', which has no key "
            "(column 3)\n");
  // A word that folds completely leaves `err` empty.
  EXPECT_EQ(run({"lookup", file, "--word", "na"}), kExitOk);
  EXPECT_EQ(err_, "");
  // A word whose first letter has no key searches nothing: the entries
  // without keys are not listed.
  const std::string keyless = write(
      "keyless.xv2", build_index({{"3D", "three"}, {"na", "on"}}, {{{0, rec(0)}, {5, rec(1)}}}));
  // "3D" given as keys holds 'D', which is not one of the keys 2 to 9, so it is a usage error.
  EXPECT_EQ(run({"lookup", keyless, "3D"}), kExitUsage);
  // Empty keys search with no digits and list the entry that has no keys.
  EXPECT_EQ(run({"lookup", keyless, ""}), kExitOk);
  EXPECT_EQ(out_, "0\t3D\tthree\n");
  const struct {
    const char* word;
    const char* err;
  } nothing_searched[] = {
      {"Жук", "xv2tool: nothing searched: the word \"Жук\" begins with 'Ж', which has no key\n"},
      {"3D", "xv2tool: nothing searched: the word \"3D\" begins with '3', which has no key\n"},
      {"", "xv2tool: nothing searched: the word is empty\n"},
  };
  // Each of these words searches nothing: status 1, nothing listed, and one line on `err`.
  for (const auto& c : nothing_searched) {
    EXPECT_EQ(run({"lookup", keyless, "--word", c.word}), kExitBadFile) << c.word;
    EXPECT_EQ(out_, "");
    EXPECT_EQ(err_, c.err);
  }
  // '-' is on no phone key, so this is a usage error, unlike a word that only stops early.
  EXPECT_EQ(run({"lookup", file, "--word", "żó-w"}), kExitUsage);
  EXPECT_EQ(err_,
            "xv2tool: the word \"żó-w\" cannot be typed: '-' at column 3 is on no phone key\n"
            "Try 'xv2tool lookup --help'.\n");
}

TEST_F(Xv2toolRun, DamagedFilesGiveStatusOne) {
  std::string bytes = build_index(two_records(), two_records_nodes());
  // 76 + 27 + 3 * 4 = 115, the offset that verify then names for this byte.
  bytes[76 + 27 + 3 * 4] = 2;  // node 1 slot 4 links to node 1
  const std::string file = write("bad.xv2", bytes);
  EXPECT_EQ(run({"verify", file}), kExitBadFile);
  EXPECT_NE(out_.find("offset 115: slot 4 of node 1 links to node 1"), std::string::npos) << out_;
  EXPECT_NE(out_.find(file + ": 1 problem\n"), std::string::npos) << out_;
  // A prefix search with empty keys walks the trie, meets the bad link, reports its offset on
  // `err`, and gives status 1.
  EXPECT_EQ(run({"lookup", "--prefix", file, ""}), kExitBadFile);
  EXPECT_NE(err_.find("offset 115"), std::string::npos);
}

}  // namespace
}  // namespace xv::xv2tool
