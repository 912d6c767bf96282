#include "common/platform/read_only_file.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/platform/file_info.h"
#include "common/testing/test_support.h"

namespace xv::platform {
namespace {

using ReadOnlyFileTest = testing::TempDirTest;

// Reads at the position move it, reads at an offset do not; the end reads
// as 0 bytes; the file's kind and size match what was written.
TEST_F(ReadOnlyFileTest, ReadsAtThePositionAndAtOffsets) {
  testing::write_file(path("f"), "abcdefgh");
  ReadOnlyFile file;
  ASSERT_TRUE(file.open(path("f")));
  const auto info = file.info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->kind, FileKind::regular);
  EXPECT_EQ(info->size, 8u);
  char bytes[8] = {};
  std::size_t got = 0;
  ASSERT_TRUE(file.read(bytes, 3, got));
  EXPECT_EQ(std::string(bytes, got), "abc");
  ASSERT_TRUE(file.read_at(6, bytes, sizeof bytes, got));
  EXPECT_EQ(std::string(bytes, got), "gh");
  ASSERT_TRUE(file.read(bytes, sizeof bytes, got));
  EXPECT_EQ(std::string(bytes, got), "defgh");
  ASSERT_TRUE(file.read(bytes, sizeof bytes, got));
  EXPECT_EQ(got, 0u);
}

// A failure names the file and keeps the errno of the failing call.
TEST_F(ReadOnlyFileTest, FailuresNameTheFileWithTheirErrno) {
  ReadOnlyFile missing;
  const Status opened = missing.open(path("missing"));
  EXPECT_EQ(opened.error_number(), ENOENT);
  EXPECT_EQ(opened.message(),
            "cannot open " + path("missing").string() + ": " + std::strerror(ENOENT));
  EXPECT_FALSE(missing.is_open());

  ReadOnlyFile folder;
  ASSERT_TRUE(folder.open(dir_.string()));
  char byte = 0;
  std::size_t got = 1;
  const Status read = folder.read(&byte, 1, got);
  EXPECT_EQ(read.error_number(), EISDIR);
  EXPECT_EQ(read.message(), "cannot read " + dir_.string() + ": " + std::strerror(EISDIR));
  EXPECT_EQ(got, 0u);
}

// A borrowed descriptor stays open when the file is closed or moved from.
TEST_F(ReadOnlyFileTest, ABorrowedDescriptorStaysTheCallers) {
  testing::write_file(path("f"), "xyz");
  FilePtr stream(std::fopen(path("f").c_str(), "rb"));
  ASSERT_TRUE(stream);
  {
    ReadOnlyFile borrowed(::fileno(stream.get()), "f");
    ReadOnlyFile moved(std::move(borrowed));
    EXPECT_FALSE(borrowed.is_open());
    char bytes[3] = {};
    std::size_t got = 0;
    ASSERT_TRUE(moved.read_at(1, bytes, sizeof bytes, got));
    EXPECT_EQ(std::string(bytes, got), "yz");
  }
  EXPECT_EQ(std::fgetc(stream.get()), 'x');
}

// Each kind of name, by path, by descriptor and by stream.
TEST_F(ReadOnlyFileTest, FileInfoTellsTheKinds) {
  testing::write_file(path("f"), "12345");
  FileInfo info;
  ASSERT_TRUE(file_info(path("f"), info));
  EXPECT_EQ(info.kind, FileKind::regular);
  EXPECT_EQ(info.size, 5u);
  EXPECT_NE(info.modified_ns, 0);
  ASSERT_TRUE(file_info(dir_.string(), info));
  EXPECT_EQ(info.kind, FileKind::directory);
  EXPECT_TRUE(is_directory(dir_.string()));
  EXPECT_FALSE(is_directory(path("f")));
  EXPECT_FALSE(is_directory(path("missing")));
  EXPECT_EQ(file_info(path("missing/x"), info).error_number(), ENOENT);
  EXPECT_EQ(file_info(path("f/x"), info).error_number(), ENOTDIR);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_EQ(file_info(ends[0])->kind, FileKind::pipe);
  EXPECT_FALSE(file_position(ends[0]));
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_FALSE(file_info(-1));

  FilePtr stream(std::fopen(path("f").c_str(), "rb"));
  ASSERT_TRUE(stream);
  EXPECT_EQ(file_info(stream.get())->size, 5u);
  EXPECT_FALSE(is_terminal(stream.get()));
  EXPECT_EQ(file_position(::fileno(stream.get())), 0u);
  EXPECT_GE(page_size(), 4096u);
}

}  // namespace
}  // namespace xv::platform
