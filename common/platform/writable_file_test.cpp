#include "common/platform/writable_file.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/input_file.h"

namespace xv::platform {
namespace {

// Appends go to the position and move it; write_at writes elsewhere without
// moving it; a borrowed descriptor stays open after the file is gone.
TEST(DescriptorFile, AppendsAtThePositionAndWritesAtOffsets) {
  FilePtr f(std::tmpfile());
  {
    DescriptorFile file(::fileno(f.get()));
    EXPECT_EQ(file.kind(), DescriptorFile::Kind::regular);
    ASSERT_EQ(file.append("abcdef", 6), 0);
    ASSERT_EQ(file.write_at(1, "XY", 2), 0);
    EXPECT_EQ(file.position(), 6);
    ASSERT_EQ(file.seek(2), 0);
    ASSERT_EQ(file.append("123456", 6), 0);
    EXPECT_EQ(file.position(), 8);
  }
  char bytes[16] = {};
  ASSERT_EQ(::pread(::fileno(f.get()), bytes, sizeof bytes, 0), 8);
  EXPECT_EQ(std::string(bytes, 8), "aX123456");
}

// A write that fails says why, with the errno of the failing call.
TEST(WritableFile, AFailedWriteGivesItsErrno) {
  FilePtr full(std::fopen("/dev/full", "wb"));
  ASSERT_TRUE(full);
  DescriptorFile by_descriptor(::fileno(full.get()));
  EXPECT_EQ(by_descriptor.kind(), DescriptorFile::Kind::other);
  EXPECT_EQ(by_descriptor.append("x", 1), ENOSPC);
  StreamFile by_stream(full.get());
  EXPECT_EQ(by_stream.append("x", 1), 0);  // in the stream's buffer
  EXPECT_EQ(by_stream.flush(), ENOSPC);
}

TEST(StreamFile, WritesThroughTheStream) {
  char* memory = nullptr;
  std::size_t size = 0;
  std::FILE* stream = ::open_memstream(&memory, &size);
  StreamFile file(stream);
  EXPECT_EQ(file.descriptor(), -1);
  ASSERT_EQ(file.append("kot", 3), 0);
  ASSERT_EQ(file.flush(), 0);
  EXPECT_EQ(std::string(memory, size), "kot");
  std::fclose(stream);
  std::free(memory);
}

}  // namespace
}  // namespace xv::platform
