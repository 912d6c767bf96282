// The xv2tool program when the disk, the folders or the input fail it: a
// message on stderr naming the file and the reason, exit status 1, and for
// unpack the previous output exactly as it was and no temporary file left.
// (Missing and foreign files are in cli_test.cpp.)
#include <gtest/gtest.h>

#include "failure_support.h"
#include "format/packed_record.h"
#include "test_support.h"

namespace xv::xv2tool {
namespace {

namespace fs = std::filesystem;
using xv::testing::write_file;

class Xv2toolFailure : public xv::testing::TempDirTest {
 protected:
  // A key index file made by the keyindex program (records of `text_size` bytes).
  void make_index(const fs::path& base, int records, std::size_t text_size) {
    std::string packed;
    for (int i = 0; i < records; ++i) {
      encode_packed_record(packed, "word" + std::to_string(i), std::string(text_size, 'x'));
    }
    write_file(base.string() + ".xv1", packed);
    const auto r = xv::testing::run({xv::testing::program("keyindex"), "L", base.string()}, dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    fs::remove(base.string() + ".xv1");
  }

  void expect_failure(const std::vector<std::string>& args, const std::string& message,
                      const fs::path& previous_output, long file_size_limit = 0) {
    std::vector<std::string> argv{xv::testing::program("xv2tool")};
    argv.insert(argv.end(), args.begin(), args.end());
    xv::testing::expect_failed_run(argv, dir_, message, previous_output, dir_, file_size_limit);
  }
};

TEST_F(Xv2toolFailure, UnpackOntoAFullDisk) {
  make_index(path("big"), 40, 1000);
  write_file(path("out.xv1"), "previous");
  expect_failure({"unpack", "big.xv2", "out.xv1"}, "cannot write out.xv1: File too large",
                 path("out.xv1"), 20000);

  xv::testing::TmpfsMount disk(path("disk"), 16 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  write_file(path("disk/out.xv1"), "previous");
  expect_failure({"unpack", "big.xv2", "disk/out.xv1"},
                 "cannot write disk/out.xv1: No space left on device", path("disk/out.xv1"));
}

TEST_F(Xv2toolFailure, UnpackOntoAFullDevice) {
  make_index(path("small"), 3, 10);
  const fs::path device = xv::testing::full_device(dir_);
  expect_failure({"unpack", "small.xv2", device.string()},
                 "cannot write " + device.string() + ": No space left on device", {});
  EXPECT_TRUE(xv::testing::is_character_device(device)) << "the device was replaced";
}

TEST_F(Xv2toolFailure, UnpackIntoAFolderThatTakesNoFiles) {
  make_index(path("small"), 3, 10);
  const xv::testing::UnwritableFolder locked(path("locked"),
                                             [&] { write_file(path("locked/out.xv1"), "previous"); });
  if (!locked.why_not().empty()) GTEST_SKIP() << locked.why_not();
  expect_failure({"unpack", "small.xv2", "locked/out.xv1"}, "cannot create locked/out.xv1: ",
                 path("locked/out.xv1"));
}

TEST_F(Xv2toolFailure, InputsThatCannotBeRead) {
  fs::create_directories(path("folder.xv2"));
  const std::vector<std::vector<std::string>> commands = {
      {"info"}, {"verify"}, {"lookup", "", "2"}, {"unpack", "", "out.xv1"}};
  for (std::vector<std::string> args : commands) {
    args.insert(args.begin() + 1, "folder.xv2");
    if (args.size() > 2 && args[2].empty()) args.erase(args.begin() + 2);
    expect_failure(args, "cannot read folder.xv2: it is a directory", {});
  }
  EXPECT_FALSE(fs::exists(path("out.xv1")));

}

// An input that is not a regular file is read only as far as its header and
// offset table declare: /dev/zero is refused after its first 76 bytes, and
// a good file followed by zeros (100 MB in all) in a pipe is read up to its last
// record (verify then says that more follows, without counting it).
TEST_F(Xv2toolFailure, StreamsAreReadOnlyAsFarAsTheirHeaderDeclares) {
  const std::string xv2tool = xv::testing::program("xv2tool");
  auto r = xv::testing::run({xv2tool, "info", "/dev/zero"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "xv2tool: /dev/zero is not a key index file (.xv2): the word at offset 20 is "
                   "0, not 44\n");

  make_index(path("small"), 3, 10);
  const std::string small = xv::testing::read_file(path("small.xv2"));
  r = xv::testing::run({"/bin/sh", "-c", "cat small.xv2 /dev/zero | head -c 100000000 | " +
                                             xv2tool + " verify /dev/stdin"},
                       dir_);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "offset " + std::to_string(small.size()) +
                       ": extra bytes follow the last index record (the input was read no "
                       "further)\n/dev/stdin: 1 problem\n");
  r = xv::testing::run({"/bin/sh", "-c", "cat small.xv2 | " + xv2tool + " info /dev/stdin"}, dir_);
  const auto file = xv::testing::run({xv2tool, "info", "small.xv2"}, dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, file.out);
}

TEST_F(Xv2toolFailure, AnUnreadableInput) {
  if (xv::testing::running_as_root()) GTEST_SKIP() << "root reads files without read permission";
  make_index(path("secret"), 3, 10);
  fs::permissions(path("secret.xv2"), fs::perms::none);
  expect_failure({"verify", "secret.xv2"}, "cannot open secret.xv2: Permission denied", {});
}

}  // namespace
}  // namespace xv::xv2tool
