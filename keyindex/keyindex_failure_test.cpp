// keyindex when the disk, the folders or the input fail it: a message on
// stderr naming the file and the reason, exit status 1, the previous key
// index file exactly as it was, and no staging or temporary file left.
#include <gtest/gtest.h>

#include <functional>

#include "failure_support.h"
#include "format/packed_record.h"
#include "test_support.h"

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
  expect_failure(dir_, {"L", "locked/words"}, "cannot create locked/words.xv2: ",
                 path("locked/words.xv2"));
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
  expect_failure(path("locked"), {"L", path("words").string()}, "cannot create staging file tmp.xxx: ",
                 path("words.xv2"));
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
  expect_failure(dir_, {"L", "words"}, "cannot open words.xv1: Permission denied", path("words.xv2"));
}

}  // namespace
}  // namespace xv::keyindex
