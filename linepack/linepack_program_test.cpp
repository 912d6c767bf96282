// Runs the built linepack program in a fresh folder and checks its messages,
// exit status and files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/cp1250.h"
#include "common/testing/test_support.h"
#include "format/packed_record.h"
#include "linepack/test_streams.h"

namespace xv::linepack {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using testing::read_file;
using testing::write_file;
using Outcome = testing::RunResult;

// Each test gets its own temporary folder dir_ from TempDirTest, so files() lists only what the
// test and the program made there and nothing from an earlier test.
class LinepackProgram : public testing::TempDirTest {
 protected:
  // Runs linepack in dir_ with `args`; `file_size_limit` > 0 caps the size of
  // any file it writes (a full disk), with SIGXFSZ ignored so writes fail.
  Outcome run(const std::vector<std::string>& args, long file_size_limit = 0) {
    // The built program's path is argv[0] and the test's arguments follow unchanged, so run({})
    // starts linepack with no arguments at all.
    std::vector<std::string> argv{testing::program("linepack")};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::run(argv, dir_, file_size_limit);
  }

  // Only the folder's own entries are listed, not those of subfolders; comparing them with an
  // exact set shows that no temporary file was left behind.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename());
    return names;
  }
};

// The expected packed bytes are spelled out byte for byte, so any change in the packed layout
// fails here and not only in the round trip below.
const std::string kExampleInput = "\x6B\x6F\x74\x0D\x0A\x41\x0D\x0A";
const std::string kExampleOutput = "\x03\x00\x00\x00\x6B\x6F\x74\x01\x00\x00\x00\x41"s;

TEST_F(LinepackProgram, WithoutArgumentsPacksMojXv0IntoMojXv1) {
  write_file(dir_ / "moj.xv1", "old");
  // With no moj.xv0 the run must fail with exit 1, a message on stdout and the system's reason on
  // stderr, and the old moj.xv1 must stay as it was.
  const Outcome missing = run({});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "Nie moge odnalezc pliku moj.xv0\n");
  EXPECT_NE(missing.err.find("No such file"), std::string::npos) << missing.err;
  EXPECT_EQ(read_file(dir_ / "moj.xv1"), "old");

  write_file(dir_ / "moj.xv0", kExampleInput);
  const Outcome done = run({});
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.out, "Gotowe\n");
  EXPECT_EQ(done.err, "");
  EXPECT_EQ(read_file(dir_ / "moj.xv1"), kExampleOutput);
  EXPECT_EQ(files(), (std::set<std::string>{"moj.xv0", "moj.xv1"}));

  // An empty input still succeeds and replaces moj.xv1 with an empty file rather than keeping the
  // bytes of the run before.
  write_file(dir_ / "moj.xv0", "");
  EXPECT_EQ(run({}).out, "Gotowe\n");
  EXPECT_EQ(read_file(dir_ / "moj.xv1"), "");
}

TEST_F(LinepackProgram, TakesPathsAndOptions) {
  // The name holds bytes beyond ASCII; the message must repeat them exactly as given.
  const Outcome missing = run({"słownik.txt", "out.xv1"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "Nie moge odnalezc pliku słownik.txt\n");

  write_file(dir_ / "in.txt", kExampleInput);
  const Outcome done = run({"in.txt", "out.xv1"});
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(read_file(dir_ / "out.xv1"), kExampleOutput);
  // With "--" and the input alone, the output is named after the input, so in.txt gives in.xv1
  // beside it.
  EXPECT_EQ(run({"--", "in.txt"}).status, 0);
  EXPECT_EQ(read_file(dir_ / "in.xv1"), kExampleOutput);

  // The program answers --version (the words of every command line: run_test.cpp).
  const Outcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "linepack 1.0.0\n");
}

// What a run says and where its output goes, for the command lines whose
// meaning is not obvious.
TEST_F(LinepackProgram, SaysWhatItDid) {
  fs::create_directories(dir_ / "words");
  fs::create_directories(dir_ / "my.dicts");
  struct Case {
    std::vector<std::string> args;
    std::string input_name, input;
    std::string output_name;  // empty: nothing written
    int status;
    std::string out, err;
  } cases[] = {
      // INPUT alone: written beside it, whatever is in the working folder.
      {{"words/de-pl.txt"}, "words/de-pl.txt", kExampleInput, "words/de-pl.xv1", 0, "Gotowe\n", ""},
      {{"my.dicts/a.b.txt"},
       "my.dicts/a.b.txt",
       kExampleInput,
       "my.dicts/a.xv1",
       0,
       "Gotowe\n",
       ""},
      // A stray end-of-file mark: the text rule holds, and it is said.
      {{"in.txt", "out.xv1"},
       "in.txt",
       kExampleInput + "\x1A"
                       "lost\r\nlost too\n",
       "out.xv1",
       0,
       "Gotowe\n",
       "linepack: in.txt:3: warning: an end-of-file mark (byte 0x1A) ends the input here; the "
       "15 bytes (2 lines) after it were ignored\n"},
      {{"in.txt", "out.xv1"}, "in.txt", kExampleInput + "\x1A", "out.xv1", 0, "Gotowe\n", ""},
  };
  // moj.xv1 is written anew before each case and checked after it, so an output named or derived
  // from the input is shown never to fall back to moj.xv1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    write_file(dir_ / c.input_name, c.input);
    write_file(dir_ / "moj.xv1", "untouched");
    // In the 0x1A case the warning's 15 bytes are "lost\r\n" (6) and "lost too\n" (9); a 0x1A with
    // nothing after it gives no warning at all.
    const Outcome outcome = run(c.args);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(read_file(dir_ / "moj.xv1"), "untouched");
    if (!c.output_name.empty()) {
      EXPECT_EQ(read_file(dir_ / c.output_name), kExampleOutput);
      // Removing the output keeps a later case from passing on a file that an earlier case wrote.
      fs::remove(dir_ / c.output_name);
    }
  }
}

// Every failure after the input is open: exit 1, a message on stderr, no
// "Gotowe", the earlier output exactly as it was and no temporary file left.
TEST_F(LinepackProgram, AFailedRunLeavesTheOutputAsItWas) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> args;
    // A limit of 50000 bytes makes writing the 200000-byte line fail as on a full disk; 0 sets no
    // limit.
    long file_size_limit;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"malformed UTF-8",
       "kot\nA\npi\xC5s\nB\n",
       {"--from-utf8", "in.txt", "out.xv1"},
       0,
       "in.txt:3:3: error: malformed UTF-8"},
      {"disk full",
       std::string(200000, 'a') + "\nb\n",
       {"in.txt", "out.xv1"},
       50000,
       "cannot write out.xv1"},
      {"disk full, --no-sync",
       std::string(200000, 'a') + "\nb\n",
       {"--no-sync", "in.txt", "out.xv1"},
       50000,
       "cannot write out.xv1"},
      {"output is the input", kExampleInput, {"in.txt", "in.txt"}, 0, "is the input file"},
  };
  for (const Case& c : cases) {
    write_file(dir_ / "in.txt", c.input);
    write_file(dir_ / "out.xv1", "old");
    const Outcome outcome = run(c.args, c.file_size_limit);
    EXPECT_EQ(outcome.status, 1) << c.name;
    // A failed run prints nothing on stdout, and above all no "Gotowe".
    EXPECT_EQ(outcome.out, "") << c.name;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.name << ": " << outcome.err;
    EXPECT_EQ(read_file(dir_ / "out.xv1"), "old") << c.name;
    EXPECT_EQ(read_file(dir_ / "in.txt"), c.input) << c.name;
    // Exactly the two files must remain: no temporary output and nothing else created.
    EXPECT_EQ(files(), (std::set<std::string>{"in.txt", "out.xv1"})) << c.name;
  }
}

// (The warnings about lines: run_test.cpp.)
TEST_F(LinepackProgram, CountsTheCharactersWrittenAsQuestionMarks) {
  write_file(dir_ / "in.txt", "uśmiech\nsmile ☺ 😀\n");
  const Outcome utf8 = run({"--from-utf8", "in.txt", "out.xv1"});
  EXPECT_EQ(utf8.status, 0);
  EXPECT_EQ(utf8.err,
            "linepack: 2 characters outside Windows-1250 were written as '?' "
            "(the first on line 2)\n");
  std::string expected;
  // Each character outside Windows-1250 becomes one '?', however many UTF-8 bytes it takes, which
  // is why the count is 2.
  encode_packed_record(expected, "u\x9Cmiech", "smile ? ?");
  EXPECT_EQ(read_file(dir_ / "out.xv1"), expected);
}

// Generated entries -> text file -> linepack -> packed file read back.
TEST_F(LinepackProgram, RoundTripsGeneratedEntries) {
  // A fixed seed gives the same entries on every run, so a failure can be repeated.
  std::mt19937 random(7);
  const std::string letters = "aąbcćdeęfghijklłmnńoóprsśtuwyzźżAĄĆĘŁŃÓŚŹŻ -.'0123456789";
  std::vector<std::pair<std::string, std::string>> entries;
  std::string cp1250_file, utf8_file;
  for (int i = 0; i < 2000; ++i) {
    std::pair<std::string, std::string> entry;
    for (std::string* field : {&entry.first, &entry.second}) {
      // About one field in 100 is 2000 to 71999 bytes long, the rest 0 to 39, so some lines run
      // across the reader's blocks.
      const std::size_t length = random() % 100 == 0 ? 2000 + random() % 70000 : random() % 40;
      for (std::size_t k = 0; k < length; ++k) {
        // Any Windows-1250 byte but LF and 0x1A (and a CR never last).
        const auto byte =
            static_cast<char>(random() % 4 ? 0x20 + random() % 0xE0 : random() % 0x20);
        // LF would split the field and 0x1A would end the input; CR is replaced everywhere, so
        // none can fall right before a line end, where it would be dropped.
        field->push_back(byte == '\n' || byte == '\x1A' || byte == '\r' ? 'r' : byte);
      }
    }
    for (const std::string* field : {&entry.first, &entry.second}) {
      // Line ends are mixed at random; CR LF and LF must give the same fields.
      const char* line_end = random() % 2 ? "\r\n" : "\n";
      cp1250_file += *field + line_end;
      cp1250_to_utf8(*field, utf8_file);
      utf8_file += line_end;
    }
    entries.push_back(std::move(entry));
  }
  write_file(dir_ / "cp1250.txt", cp1250_file);
  write_file(dir_ / "utf8.txt", utf8_file);
  // The Windows-1250 file and the UTF-8 file must pack to the same records, which the loop below
  // checks for both.
  ASSERT_EQ(run({"cp1250.txt", "a.xv1"}).status, 0);
  ASSERT_EQ(run({"--from-utf8", "utf8.txt", "b.xv1"}).status, 0);
  // --no-sync changes when the disk is written, not what.
  write_file(dir_ / "c.xv1", "old");
  const Outcome unsynced = run({"--no-sync", "cp1250.txt", "c.xv1"});
  EXPECT_EQ(unsynced.status, 0);
  EXPECT_EQ(unsynced.out, "Gotowe\n");
  // The --no-sync output must match a.xv1 byte for byte.
  EXPECT_EQ(read_file(dir_ / "c.xv1"), read_file(dir_ / "a.xv1"));
  EXPECT_EQ(files(), (std::set<std::string>{"cp1250.txt", "utf8.txt", "a.xv1", "b.xv1", "c.xv1"}));

  for (const char* name : {"a.xv1", "b.xv1"}) {
    test::File packed(std::fopen((dir_ / name).c_str(), "rb"));
    ASSERT_TRUE(packed);
    PackedReader reader(packed.get(), 1 << 20, 1 << 20);
    PackedRecord record;
    std::size_t i = 0;
    for (; reader.next(record); ++i) {
      // Stops before entries is indexed past its end when the packed file holds more records than
      // were written.
      ASSERT_LT(i, entries.size()) << name;
      ASSERT_EQ(record.title, entries[i].first) << name << " entry " << i;
      ASSERT_EQ(record.text, entries[i].second) << name << " entry " << i;
    }
    EXPECT_EQ(i, entries.size()) << name;
    // No bytes may follow the last whole record.
    EXPECT_EQ(reader.trailing_bytes(), 0u) << name;
  }
}

}  // namespace
}  // namespace xv::linepack
