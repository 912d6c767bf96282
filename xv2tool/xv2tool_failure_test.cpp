// The xv2tool program when the disk, the folders or the input fail it: a
// message on stderr naming the file and the reason, exit status 1, and for
// unpack the previous output exactly as it was and no temporary file left.
// (Missing and foreign files are in cli_test.cpp.)
#include <gtest/gtest.h>

#include <csignal>

#include "common/testing/failure_support.h"
#include "common/testing/running_program.h"
#include "common/testing/test_support.h"
#include "format/packed_record.h"

namespace xv::xv2tool {
namespace {

namespace fs = std::filesystem;
using xv::testing::write_file;

class Xv2toolFailure : public xv::testing::TempDirTest {
 protected:
  // A key index file made by the keyindex program (records of `text_size` bytes).
  static std::string packed(int records, std::size_t text_size) {
    std::string bytes;
    for (int i = 0; i < records; ++i) {
      encode_packed_record(bytes, "word" + std::to_string(i), std::string(text_size, 'x'));
    }
    return bytes;
  }

  void make_index(const fs::path& base, int records, std::size_t text_size) {
    write_file(base.string() + ".xv1", packed(records, text_size));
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
  const xv::testing::UnwritableFolder locked(
      path("locked"), [&] { write_file(path("locked/out.xv1"), "previous"); });
  if (!locked.why_not().empty()) GTEST_SKIP() << locked.why_not();
  expect_failure({"unpack", "small.xv2", "locked/out.xv1"},
                 "cannot create locked/out.xv1: ", path("locked/out.xv1"));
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
  EXPECT_EQ(r.err,
            "xv2tool: /dev/zero is not a key index file (.xv2): the word at offset 20 is "
            "0, not 44\n");

  make_index(path("small"), 3, 10);
  const std::string small = xv::testing::read_file(path("small.xv2"));
  r = xv::testing::run(
      {"/bin/sh", "-c",
       "cat small.xv2 /dev/zero | head -c 100000000 | " + xv2tool + " verify /dev/stdin"},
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

// unpack onto its own input, by its name or another: refused before
// anything is written, the key index file kept.
TEST_F(Xv2toolFailure, UnpackOntoItsInput) {
  make_index(path("u"), 3, 10);
  const std::string bytes = xv::testing::read_file(path("u.xv2"));
  fs::create_hard_link(path("u.xv2"), path("hard.xv1"));
  fs::create_symlink("u.xv2", path("soft.xv1"));
  for (const char* output : {"u.xv2", "./u.xv2", "hard.xv1", "soft.xv1"}) {
    SCOPED_TRACE(output);
    expect_failure({"unpack", "u.xv2", output},
                   std::string("xv2tool: the output ") + output + " is the input file", {});
    EXPECT_EQ(xv::testing::read_file(path("u.xv2")), bytes);
  }
}

// unpack to standard output (a link of the test's own to /proc/self/fd/1,
// or /dev/stdout in a /dev of its own), through a pipe or into a file: the
// records alone go there, the note to stderr.
TEST_F(Xv2toolFailure, UnpackToStandardOutput) {
  make_index(path("u"), 3, 10);
  xv::testing::for_each_standard_output_way(path("stdout-link"), [&](const auto& way) {
    xv::testing::Launch launch({xv::testing::program("xv2tool"), "unpack", "u.xv2", way.output},
                               dir_);
    way.apply(launch);
    const auto r = xv::testing::run(launch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, packed(3, 10));
    EXPECT_EQ(r.err, "Wrote 3 records to " + way.output + "\n");
    EXPECT_TRUE(fs::is_symlink(path("stdout-link")));
  });
}

// SIGHUP at the worst moment, the complete new file about to replace the
// old one (xv2tool stops itself at its fsync): the temporary file is
// removed and the previous output kept.
TEST_F(Xv2toolFailure, UnpackEndedBySighupLeavesNothingBehind) {
  make_index(path("u"), 3, 10);
  write_file(path("out.xv1"), "previous");
  xv::testing::expect_signal_at_fsync_leaves_nothing(
      xv::testing::Launch({xv::testing::program("xv2tool"), "unpack", "u.xv2", "out.xv1"}, dir_),
      SIGHUP, dir_);
  EXPECT_EQ(xv::testing::read_file(path("out.xv1")), "previous");
}

// Out of memory (an input that never ends, in a small address space) is
// reported, with exit status 1 and nothing left behind.
TEST_F(Xv2toolFailure, OutOfMemoryIsReported) {
  if (xv::testing::kAddressSanitizer)
    GTEST_SKIP() << "an address space limit does not go with the sanitizer";
  write_file(path("out.xv1"), "previous");
  xv::testing::Launch launch({xv::testing::program("xv2tool"), "unpack", "/dev/zero", "out.xv1"},
                             dir_);
  launch.address_space_limit = 64L << 20;
  const auto r = xv::testing::run(launch);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("xv2tool: ")) << r.err;
  EXPECT_EQ(xv::testing::read_file(path("out.xv1")), "previous");
  EXPECT_EQ(xv::testing::leftovers(dir_), std::vector<std::string>{});
}

}  // namespace
}  // namespace xv::xv2tool
