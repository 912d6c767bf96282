// keyindex when the disk, the folders or the input fail it: a message on
// stderr naming the file and the reason, exit status 1, the previous key
// index file exactly as it was, and no staging or temporary file left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "common/testing/failure_support.h"
#include "common/testing/running_program.h"
#include "common/testing/test_support.h"
#include "format/packed_record.h"

namespace xv::keyindex {
namespace {

namespace fs = std::filesystem;
using xv::testing::write_file;

std::string dictionary(int records, std::size_t text_size) {
  std::string bytes;
  for (int i = 0; i < records; ++i) {
    encode_packed_record(bytes, "word" + std::to_string(i), std::string(text_size, 'x'));
  }
  return bytes;
}

class KeyindexFailure : public xv::testing::TempDirTest {
 protected:
  // The key index file of `dictionary`, made by a plain run elsewhere.
  std::string key_index_of(const std::string& packed) {
    const fs::path solo = path("solo");
    fs::create_directories(solo);
    write_file(solo / "words.xv1", packed);
    const auto r = xv::testing::run({xv::testing::program("keyindex"), "L", "words"}, solo);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string bytes = xv::testing::read_file(solo / "words.xv2");
    fs::remove_all(solo);
    return bytes;
  }

  // Runs keyindex in `cwd` and checks what every failure must give.
  void expect_failure(const fs::path& cwd, const std::vector<std::string>& args,
                      const std::string& message, const fs::path& previous_output) {
    std::vector<std::string> argv{xv::testing::program("keyindex")};
    argv.insert(argv.end(), args.begin(), args.end());
    xv::testing::expect_failed_run(argv, cwd, message, previous_output, dir_);
  }
};

TEST_F(KeyindexFailure, AFullTmpfsKeepsThePreviousFile) {
  xv::testing::TmpfsMount disk(path("disk"), 96 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why() << " (the RLIMIT_FSIZE test stands in)";
  write_file(path("disk/big.xv1"), dictionary(40, 1000));
  write_file(path("disk/big.xv2"), "previous");
  expect_failure(path("disk"), {"L", "big"}, "big.xv2: No space left on device",
                 path("disk/big.xv2"));
}

TEST_F(KeyindexFailure, AFullDeviceAsOutputIsReported) {
  write_file(path("words.xv1"), dictionary(3, 10));
  const fs::path device = xv::testing::full_device(dir_);
  fs::create_symlink(device, path("words.xv2"));
  expect_failure(dir_, {"L", "words"}, "words.xv2: No space left on device", {});
  EXPECT_TRUE(xv::testing::is_character_device(device)) << "the device was replaced";
  EXPECT_TRUE(fs::is_symlink(path("words.xv2")));
}

TEST_F(KeyindexFailure, AnOutputFolderThatTakesNoFiles) {
  const xv::testing::UnwritableFolder locked(path("locked"), [&] {
    write_file(path("locked/words.xv1"), dictionary(3, 10));
    write_file(path("locked/words.xv2"), "previous");
  });
  if (!locked.why_not().empty()) GTEST_SKIP() << locked.why_not();
  expect_failure(dir_, {"L", "locked/words"},
                 "cannot create locked/words.xv2: ", path("locked/words.xv2"));
}

// The staging file "tmp.xxx" goes to the working folder, apart from the
// output: a working folder that takes no files, and a "tmp.xxx" that is a
// folder (which even root cannot replace).
TEST_F(KeyindexFailure, AWorkingFolderWhereTheStagingFileCannotBeMade) {
  write_file(path("words.xv1"), dictionary(3, 10));
  write_file(path("words.xv2"), "previous");
  fs::create_directories(path("busy/tmp.xxx"));
  expect_failure(path("busy"), {"L", path("words").string()},
                 "cannot create staging file tmp.xxx: Is a directory", path("words.xv2"));
  EXPECT_TRUE(fs::is_directory(path("busy/tmp.xxx")));

  const xv::testing::UnwritableFolder locked(path("locked"), [] {});
  if (!locked.why_not().empty()) GTEST_SKIP() << locked.why_not();
  expect_failure(path("locked"), {"L", path("words").string()},
                 "cannot create staging file tmp.xxx: ", path("words.xv2"));
}

TEST_F(KeyindexFailure, InputsThatCannotBeRead) {
  write_file(path("words.xv2"), "previous");
  expect_failure(dir_, {"L", "words"}, "cannot open words.xv1: No such file or directory",
                 path("words.xv2"));
  fs::create_directories(path("words.xv1"));
  expect_failure(dir_, {"L", "words"}, "cannot open words.xv1: Is a directory", path("words.xv2"));
}

TEST_F(KeyindexFailure, AnUnreadableInput) {
  if (xv::testing::running_as_root()) GTEST_SKIP() << "root reads files without read permission";
  write_file(path("words.xv1"), dictionary(3, 10));
  write_file(path("words.xv2"), "previous");
  fs::permissions(path("words.xv1"), fs::perms::none);
  expect_failure(dir_, {"L", "words"}, "cannot open words.xv1: Permission denied",
                 path("words.xv2"));
}

// Outputs and staging files that are the input (or each other) under
// another name are refused before anything is written or removed.
TEST_F(KeyindexFailure, FilesThatAreOneFileUnderTwoNames) {
  const std::string input = dictionary(3, 10);
  const struct {
    const char* name;
    std::function<void()> make;
    const char* message;
  } cases[] = {
      {"output hard link", [&] { fs::create_hard_link(path("words.xv1"), path("words.xv2")); },
       "the output words.xv2 is the input words.xv1 (a link to it); nothing converted"},
      {"output symbolic link", [&] { fs::create_symlink("words.xv1", path("words.xv2")); },
       "the output words.xv2 is the input words.xv1 (a link to it); nothing converted"},
      {"input a link to tmp.xxx",
       [&] {
         fs::rename(path("words.xv1"), path("tmp.xxx"));
         fs::create_symlink("tmp.xxx", path("words.xv1"));
       },
       "the staging file tmp.xxx is the input words.xv1 (a link to it); nothing converted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"words.xv1", "words.xv2", "tmp.xxx"}) fs::remove(path(name));
    write_file(path("words.xv1"), input);
    c.make();
    const auto r = xv::testing::run({xv::testing::program("keyindex"), "L", "words"}, dir_);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(xv::testing::read_file(path("words.xv1")), input);
  }
}

// The key index file replaces the file its link leads to, with that file's
// mode, and the link stays.
TEST_F(KeyindexFailure, AnOutputLinkStaysALinkAndTheModeStays) {
  const std::string input = dictionary(3, 10);
  const std::string expected = key_index_of(input);
  write_file(path("words.xv1"), input);
  fs::create_directories(path("phone"));
  write_file(path("phone/words.xv2"), "previous");
  ::chmod(path("phone/words.xv2").c_str(), 0600);
  fs::create_symlink("phone/words.xv2", path("words.xv2"));
  const auto r = xv::testing::run({xv::testing::program("keyindex"), "L", "words"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(path("words.xv2")));
  EXPECT_EQ(xv::testing::read_file(path("phone/words.xv2")), expected);
  struct stat status {};
  ASSERT_EQ(::stat(path("phone/words.xv2").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(xv::testing::leftovers(dir_), std::vector<std::string>{});
}

// A key index file that goes to standard output (a link to /dev/stdout,
// redirected to a file): the file holds the key index alone, the console
// text goes to stderr, and the link stays.
TEST_F(KeyindexFailure, StandardOutputAsTheOutputHoldsTheKeyIndexAlone) {
  const std::string input = dictionary(3, 10);
  const std::string expected = key_index_of(input);
  write_file(path("words.xv1"), input);
  const std::string no_private_dev = xv::testing::why_no_private_dev();
  for (const bool real_dev : {true, false}) {
    if (real_dev && !no_private_dev.empty()) continue;
    SCOPED_TRACE(real_dev ? "/dev/stdout" : "/proc/self/fd/1");
    fs::remove(path("words.xv2"));
    fs::create_symlink(real_dev ? "/dev/stdout" : "/proc/self/fd/1", path("words.xv2"));
    xv::testing::Launch launch({xv::testing::program("keyindex"), "L", "words"}, dir_);
    launch.private_dev = real_dev;
    const auto r = xv::testing::run(launch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    EXPECT_TRUE(r.err.starts_with("Converting...\n0 ")) << r.err;
    EXPECT_TRUE(fs::is_symlink(path("words.xv2")));
    EXPECT_EQ(xv::testing::leftovers(dir_), std::vector<std::string>{});
  }
}

// A run ended by SIGINT, SIGTERM or SIGHUP in the middle of its records
// (it waits for more of its input, from a FIFO): the temporary file and the
// staging file are removed, the previous key index file is kept, and the
// run ends by the signal.
TEST_F(KeyindexFailure, ARunEndedByASignalLeavesNothingBehind) {
  write_file(path("words.xv2"), "previous");
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    xv::testing::InputPipe input(path("words.xv1"));
    xv::testing::RunningProgram keyindex(
        xv::testing::Launch({xv::testing::program("keyindex"), "L", "words"}, dir_));
    ASSERT_TRUE(input.open());
    ASSERT_TRUE(input.write(dictionary(100, 10)));
    ASSERT_TRUE(xv::testing::wait_for([&] { return xv::testing::leftovers(dir_).size() == 2; }));
    keyindex.send(signal_number);
    const auto r = keyindex.finish();
    EXPECT_EQ(r.status, 128 + signal_number) << r.err;
    EXPECT_EQ(xv::testing::read_file(path("words.xv2")), "previous");
    EXPECT_EQ(xv::testing::leftovers(dir_), std::vector<std::string>{});
    input.close();
    fs::remove(path("words.xv1"));
  }
}

// A file-size limit (ulimit -f) with its signal, SIGXFSZ, at its default
// action: the write fails instead, and the run fails as on a full disk.
TEST_F(KeyindexFailure, AFileSizeLimitIsAFullDisk) {
  write_file(path("big.xv1"), dictionary(40, 1000));
  write_file(path("big.xv2"), "previous");
  xv::testing::Launch launch({xv::testing::program("keyindex"), "L", "big"}, dir_);
  launch.file_size_limit = 20000;
  const auto r = xv::testing::run(launch);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
  EXPECT_EQ(xv::testing::read_file(path("big.xv2")), "previous");
  EXPECT_EQ(xv::testing::leftovers(dir_), std::vector<std::string>{});
}

// A "tmp.xxx" planted as a symbolic link to another user's file, where the
// link cannot be removed: in a sticky shared folder of another user (as
// root, run as an unprivileged user), or in a working folder without write
// permission. keyindex never writes through it: it says so and converts
// nothing.
TEST_F(KeyindexFailure, APlantedStagingLinkIsNeverWrittenThrough) {
  const bool root = xv::testing::running_as_root();
  const uid_t victim = 4001, planter = 4002;
  fs::create_directories(path("victim"));
  write_file(path("victim/notes.txt"), "the victim's notes");
  write_file(path("victim/words.xv1"), dictionary(3, 10));
  fs::create_directories(path("shared"));
  fs::create_symlink(path("victim/notes.txt"), path("shared/tmp.xxx"));
  xv::testing::Launch launch({xv::testing::program("keyindex"), "L", path("victim/words").string()},
                             path("shared"));
  if (root) {
    for (const char* name : {"victim", "victim/notes.txt", "victim/words.xv1"}) {
      ASSERT_EQ(::chown(path(name).c_str(), victim, victim), 0);
    }
    ASSERT_EQ(::lchown(path("shared/tmp.xxx").c_str(), planter, planter), 0);
    ASSERT_EQ(::chown(path("shared").c_str(), planter, planter), 0);
    ASSERT_EQ(::chmod(path("shared").c_str(), 01777), 0);
    launch.user = victim;
  } else {
    ::chmod(path("shared").c_str(), 0555);
  }
  const auto r = xv::testing::run(launch);
  ::chmod(path("shared").c_str(), 0755);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot remove the leftover staging file tmp.xxx: "), std::string::npos)
      << r.err;
  EXPECT_EQ(xv::testing::read_file(path("victim/notes.txt")), "the victim's notes");
  EXPECT_FALSE(fs::exists(path("victim/words.xv2")));
  EXPECT_TRUE(fs::is_symlink(path("shared/tmp.xxx")));
}

// Two runs in one folder: the second stops at once and says why; the first
// goes on undisturbed and gives the same file as a run alone.
TEST_F(KeyindexFailure, ASecondRunInTheSameFolderStopsAtOnce) {
  const std::string first_input = dictionary(50, 10);
  const std::string expected = key_index_of(first_input);
  write_file(path("other.xv1"), dictionary(3, 10));
  write_file(path("other.xv2"), "previous");
  xv::testing::InputPipe input(path("first.xv1"));
  xv::testing::RunningProgram first(
      xv::testing::Launch({xv::testing::program("keyindex"), "L", "first"}, dir_));
  ASSERT_TRUE(input.open());
  ASSERT_TRUE(input.write(first_input.substr(0, 100)));
  ASSERT_TRUE(xv::testing::wait_for([&] { return fs::exists(path("tmp.xxx")); }));

  const auto second = xv::testing::run({xv::testing::program("keyindex"), "L", "other"}, dir_);
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("keyindex: the staging file tmp.xxx is in use by another keyindex in "
                            "this folder; run one keyindex per folder at a time\n"),
            std::string::npos)
      << second.err;
  EXPECT_EQ(xv::testing::read_file(path("other.xv2")), "previous");
  EXPECT_EQ(xv::testing::leftovers(dir_).size(), 2u);  // the first run's files only

  ASSERT_TRUE(input.write(first_input.substr(100)));
  input.close();
  const auto r = first.finish();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(xv::testing::read_file(path("first.xv2")), expected);
  EXPECT_FALSE(fs::exists(path("tmp.xxx")));
}

// A staging file that someone removes during the run: the run ends with
// exit status 255, and says why.
TEST_F(KeyindexFailure, ExitStatus255SaysWhy) {
  xv::testing::InputPipe input(path("words.xv1"));
  xv::testing::RunningProgram keyindex(
      xv::testing::Launch({xv::testing::program("keyindex"), "L", "words"}, dir_));
  ASSERT_TRUE(input.open());
  // Once the program has read the first part of its input, its staging file
  // is made and locked: removing it now is removing it during the run.
  const std::string records = dictionary(3, 10);
  ASSERT_TRUE(input.write(records.substr(0, 8)));
  ASSERT_TRUE(xv::testing::wait_for([&] { return input.unread() == 0; }));
  ASSERT_TRUE(fs::exists(path("tmp.xxx")));
  fs::remove(path("tmp.xxx"));
  ASSERT_TRUE(input.write(records.substr(8)));
  input.close();
  const auto r = keyindex.finish();
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.err.find("keyindex: cannot remove the staging file tmp.xxx: it was removed or "
                       "replaced by another program during the conversion"),
            std::string::npos)
      << r.err;
}

// The longest base name a folder takes: words.xv2 of 255 bytes.
TEST_F(KeyindexFailure, TheLongestOutputNameWorks) {
  const std::string input = dictionary(3, 10);
  const std::string expected = key_index_of(input);
  const std::string base(251, 'w');
  write_file(path(base + ".xv1"), input);
  write_file(path(base + ".xv2"), "previous");
  const auto r = xv::testing::run({xv::testing::program("keyindex"), "L", base}, dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(xv::testing::read_file(path(base + ".xv2")), expected);
  EXPECT_EQ(xv::testing::leftovers(dir_), std::vector<std::string>{});
}

}  // namespace
}  // namespace xv::keyindex
