// linepack when the disk, the folders or the input fail it: a message on
// stderr naming the file and the reason, exit status 1, no "Gotowe", the
// previous output exactly as it was, and no temporary file left. (A full
// disk by RLIMIT_FSIZE, malformed UTF-8 and a missing moj.xv0 are in
// linepack_program_test.cpp.)
#include <gtest/gtest.h>

#include "failure_support.h"
#include "test_support.h"

namespace xv::linepack {
namespace {

namespace fs = std::filesystem;
using xv::testing::write_file;

const std::string kText = "kot\ncat\npies\ndog\n";

class LinepackFailure : public xv::testing::TempDirTest {
 protected:
  // Runs linepack in `cwd` and checks what every failure must give.
  xv::testing::RunResult expect_failure(const fs::path& cwd, const std::vector<std::string>& args,
                                        const std::string& message, const fs::path& previous_output) {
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
  expect_failure(dir_, {"big.txt", "disk/moj.xv1"}, "cannot write disk/moj.xv1: No space left on device",
                 path("disk/moj.xv1"));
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
  const xv::testing::UnwritableFolder locked(path("locked"),
                                             [&] { write_file(path("locked/moj.xv1"), "previous"); });
  if (!locked.why_not().empty()) GTEST_SKIP() << locked.why_not();
  expect_failure(dir_, {"in.txt", "locked/moj.xv1"}, "cannot create locked/moj.xv1: ",
                 path("locked/moj.xv1"));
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
  expect_failure(dir_, {"secret.txt"}, "cannot open secret.txt: Permission denied", path("moj.xv1"));
}

}  // namespace
}  // namespace xv::linepack
