// linepack when the disk, the folders or the input fail it: a message on
// stderr naming the file and the reason, exit status 1, no "Gotowe", the
// previous output exactly as it was, and no temporary file left. (A full
// disk by RLIMIT_FSIZE, malformed UTF-8 and a missing moj.xv0 are in
// linepack_program_test.cpp.)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>

#include "common/testing/failure_support.h"
#include "common/testing/running_program.h"
#include "common/testing/test_support.h"
#include "format/packed_record.h"

namespace xv::linepack {
namespace {

namespace fs = std::filesystem;
using xv::testing::write_file;

const std::string kText = "kot\ncat\npies\ndog\n";

std::string packed_text() {
  std::string bytes;
  encode_packed_record(bytes, "kot", "cat");
  encode_packed_record(bytes, "pies", "dog");
  return bytes;
}

class LinepackFailure : public xv::testing::TempDirTest {
 protected:
  // Runs linepack in `cwd` and checks what every failure must give.
  xv::testing::RunResult expect_failure(const fs::path& cwd, const std::vector<std::string>& args,
                                        const std::string& message,
                                        const fs::path& previous_output) {
    std::vector<std::string> argv{xv::testing::program("linepack")};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = xv::testing::expect_failed_run(argv, cwd, message, previous_output, dir_);
    EXPECT_EQ(r.out.find("Gotowe"), std::string::npos) << r.out;
    return r;
  }
};

TEST_F(LinepackFailure, AFullTmpfsKeepsThePreviousFile) {
  xv::testing::TmpfsMount disk(path("disk"), 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why() << " (the RLIMIT_FSIZE test stands in)";
  write_file(path("big.txt"), "title\n" + std::string(200000, 't') + "\n");
  write_file(path("disk/moj.xv1"), "previous");
  expect_failure(dir_, {"big.txt", "disk/moj.xv1"},
                 "cannot write disk/moj.xv1: No space left on device", path("disk/moj.xv1"));
}

// A device as the output is written to, not replaced by a file.
TEST_F(LinepackFailure, AFullDeviceAsOutputIsReported) {
  write_file(path("in.txt"), kText);
  const fs::path device = xv::testing::full_device(dir_);
  expect_failure(dir_, {"in.txt", device.string()},
                 "cannot write " + device.string() + ": No space left on device", {});
  EXPECT_TRUE(xv::testing::is_character_device(device)) << "the device was replaced";
}

TEST_F(LinepackFailure, AnOutputFolderThatTakesNoFiles) {
  write_file(path("in.txt"), kText);
  const xv::testing::UnwritableFolder locked(
      path("locked"), [&] { write_file(path("locked/moj.xv1"), "previous"); });
  if (!locked.why_not().empty()) GTEST_SKIP() << locked.why_not();
  expect_failure(dir_, {"in.txt", "locked/moj.xv1"},
                 "cannot create locked/moj.xv1: ", path("locked/moj.xv1"));
}

TEST_F(LinepackFailure, InputsThatCannotBeRead) {
  write_file(path("moj.xv1"), "previous");
  fs::create_directories(path("folder.txt"));
  const auto r = expect_failure(dir_, {"folder.txt"}, "cannot open folder.txt: Is a directory",
                                path("moj.xv1"));
  EXPECT_EQ(r.out, "Nie moge odnalezc pliku folder.txt\n");
}

TEST_F(LinepackFailure, AnUnreadableInput) {
  if (xv::testing::running_as_root()) GTEST_SKIP() << "root reads files without read permission";
  write_file(path("secret.txt"), kText);
  write_file(path("moj.xv1"), "previous");
  fs::permissions(path("secret.txt"), fs::perms::none);
  expect_failure(dir_, {"secret.txt"}, "cannot open secret.txt: Permission denied",
                 path("moj.xv1"));
}

// An output that is the input under another name (a hard or a symbolic
// link) is refused before anything is written.
TEST_F(LinepackFailure, AnOutputThatIsTheInputUnderAnotherName) {
  write_file(path("in.txt"), kText);
  fs::create_hard_link(path("in.txt"), path("hard.xv1"));
  fs::create_symlink("in.txt", path("soft.xv1"));
  for (const char* output : {"in.txt", "./in.txt", "hard.xv1", "soft.xv1"}) {
    SCOPED_TRACE(output);
    expect_failure(dir_, {"in.txt", output}, "is the input file", {});
    EXPECT_EQ(xv::testing::read_file(path("in.txt")), kText);
  }
}

// An output that is a symbolic link: the file it leads to is replaced, with
// its mode; the link stays. A dangling link gets its file.
TEST_F(LinepackFailure, AnOutputThatIsALinkStaysALink) {
  write_file(path("in.txt"), kText);
  fs::create_directories(path("real"));
  write_file(path("real/moj.xv1"), "previous");
  fs::permissions(path("real/moj.xv1"), fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("real/moj.xv1", path("relative.xv1"));
  fs::create_symlink(path("relative.xv1"), path("chain.xv1"));
  fs::create_symlink("real/new.xv1", path("dangling.xv1"));
  const struct {
    const char* link;
    const char* file;
  } cases[] = {{"relative.xv1", "real/moj.xv1"},
               {"chain.xv1", "real/moj.xv1"},
               {"dangling.xv1", "real/new.xv1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    const auto r = xv::testing::run({xv::testing::program("linepack"), "in.txt", c.link}, dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(path(c.link)));
    EXPECT_EQ(xv::testing::read_file(path(c.file)), packed_text());
    EXPECT_EQ(xv::testing::leftovers(dir_), std::vector<std::string>{});
  }
  EXPECT_EQ(fs::status(path("real/moj.xv1")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

// Rebuilding keeps who may read the file: its mode, and its owner and group
// where the user may give them (root).
TEST_F(LinepackFailure, ARebuiltFileKeepsItsModeAndOwner) {
  write_file(path("in.txt"), kText);
  write_file(path("moj.xv1"), "previous");
  ::chmod(path("moj.xv1").c_str(), 0600);
  const bool root = xv::testing::running_as_root();
  if (root) {
    ASSERT_EQ(::chown(path("moj.xv1").c_str(), 4321, 4322), 0);
  }
  const auto r = xv::testing::run({xv::testing::program("linepack"), "in.txt", "moj.xv1"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(xv::testing::read_file(path("moj.xv1")), packed_text());
  struct stat status {};
  ASSERT_EQ(::stat(path("moj.xv1").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 4322u);
  }
}

// Standard output as the output, through a pipe or redirected to a file:
// the data alone goes there, "Gotowe" to stderr, and /dev/stdout (in a /dev
// of the program's own where the test may make one, else a link of the
// test's own to the same place) stays what it is.
TEST_F(LinepackFailure, StandardOutputAsTheOutputHoldsTheDataAlone) {
  write_file(path("in.txt"), kText);
  xv::testing::for_each_standard_output_way(path("stdout-link"), [&](const auto& way) {
    xv::testing::Launch launch({xv::testing::program("linepack"), "in.txt", way.output}, dir_);
    way.apply(launch);
    const auto r = xv::testing::run(launch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, packed_text());
    EXPECT_EQ(r.err, "Gotowe\n");
    EXPECT_TRUE(fs::is_symlink(path("stdout-link")));
    EXPECT_EQ(xv::testing::leftovers(dir_), std::vector<std::string>{});
  });
}

// Ctrl-C in the middle of a run (the program waits for more input from a
// FIFO, its temporary file made): the temporary file is removed, the
// previous output kept, and the run ends by the signal.
TEST_F(LinepackFailure, AnInterruptedRunLeavesNothingBehind) {
  write_file(path("moj.xv1"), "previous");
  xv::testing::InputPipe input(path("in.fifo"));
  xv::testing::RunningProgram linepack(
      xv::testing::Launch({xv::testing::program("linepack"), "in.fifo", "moj.xv1"}, dir_));
  ASSERT_TRUE(input.open());
  ASSERT_TRUE(input.write(kText));
  ASSERT_TRUE(xv::testing::wait_for([&] { return xv::testing::leftovers(dir_).size() == 1; }));
  linepack.send(SIGINT);
  const auto r = linepack.finish();
  EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
  EXPECT_EQ(xv::testing::read_file(path("moj.xv1")), "previous");
  EXPECT_EQ(xv::testing::leftovers(dir_), std::vector<std::string>{});
}

// A line that never ends (/dev/zero) is refused once it is longer than any
// line linepack packs, instead of taking all memory; with less memory than
// that it runs out of memory first, and says so. Either way: exit 1, the
// previous output kept, no temporary file.
TEST_F(LinepackFailure, ANeverEndingLineIsRefused) {
  write_file(path("moj.xv1"), "previous");
  expect_failure(dir_, {"/dev/zero", "moj.xv1"},
                 "/dev/zero:1: error: line longer than 67108864 bytes", path("moj.xv1"));
  if (xv::testing::kAddressSanitizer)
    GTEST_SKIP() << "an address space limit does not go with the sanitizer";
  xv::testing::Launch launch({xv::testing::program("linepack"), "/dev/zero", "moj.xv1"}, dir_);
  launch.address_space_limit = 40L << 20;
  const auto r = xv::testing::run(launch);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "linepack: out of memory\n");
  EXPECT_EQ(xv::testing::read_file(path("moj.xv1")), "previous");
  EXPECT_EQ(xv::testing::leftovers(dir_), std::vector<std::string>{});
}

// The longest names a folder takes (255 bytes) work: the temporary name is
// cut to fit.
TEST_F(LinepackFailure, TheLongestOutputNameWorks) {
  write_file(path("in.txt"), kText);
  for (const std::size_t length : {243u, 244u, 255u}) {
    const std::string name = std::string(length - 4, 'n') + ".xv1";
    write_file(path(name), "previous");
    const auto r = xv::testing::run({xv::testing::program("linepack"), "in.txt", name}, dir_);
    EXPECT_EQ(r.status, 0) << length << ": " << r.err;
    EXPECT_EQ(xv::testing::read_file(path(name)), packed_text());
    EXPECT_EQ(xv::testing::leftovers(dir_), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace xv::linepack
