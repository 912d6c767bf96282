#include "common/platform/writable_file.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/platform/input_file.h"

namespace xv::platform {
namespace {

// Appends go to the position and move it; write_at writes elsewhere without
// moving it; a borrowed descriptor stays open after the file is gone.
TEST(DescriptorFile, AppendsAtThePositionAndWritesAtOffsets) {
  FilePtr f(std::tmpfile());
  {
    DescriptorFile file(::fileno(f.get()), "tmp");
    EXPECT_EQ(file.kind(), DescriptorFile::Kind::regular);
    ASSERT_TRUE(file.append("abcdef", 6));
    ASSERT_TRUE(file.write_at(1, "XY", 2));
    EXPECT_EQ(file.position(), 6);
    ASSERT_TRUE(file.seek(2));
    ASSERT_TRUE(file.append("123456", 6));
    EXPECT_EQ(file.position(), 8);
    ASSERT_TRUE(file.sync());
    ASSERT_TRUE(file.close());
    EXPECT_FALSE(file.is_open());
  }
  char bytes[16] = {};
  ASSERT_EQ(::pread(::fileno(f.get()), bytes, sizeof bytes, 0), 8);
  EXPECT_EQ(std::string(bytes, 8), "aX123456");
}

// A call that fails says why, naming the file, with the errno of the
// failing call whatever runs after it.
TEST(WritableFile, AFailedCallNamesTheFileAndKeepsItsErrno) {
  FilePtr full(std::fopen("/dev/full", "wb"));
  ASSERT_TRUE(full);
  const std::string no_space = "cannot write /dev/full: " + std::string(std::strerror(ENOSPC));
  DescriptorFile by_descriptor(::fileno(full.get()), "/dev/full");
  EXPECT_EQ(by_descriptor.kind(), DescriptorFile::Kind::other);
  const Status appended = by_descriptor.append("x", 1);
  errno = EPERM;  // whatever runs next
  EXPECT_EQ(appended.error_number(), ENOSPC);
  EXPECT_EQ(appended.message(), no_space);
  EXPECT_EQ(by_descriptor.write_at(0, "x", 1).message(), no_space);
  StreamFile by_stream(full.get(), "/dev/full");
  EXPECT_TRUE(by_stream.append("x", 1));  // in the stream's buffer
  const Status flushed = by_stream.flush();
  EXPECT_EQ(flushed.error_number(), ENOSPC);
  EXPECT_EQ(flushed.message(), no_space);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  DescriptorFile pipe(ends[1], "the pipe", true);
  EXPECT_EQ(pipe.kind(), DescriptorFile::Kind::pipe);
  EXPECT_EQ(pipe.seek(0).error_number(), ESPIPE);
  EXPECT_EQ(pipe.seek(0).message(), "cannot write the pipe: " + std::string(std::strerror(ESPIPE)));
  EXPECT_EQ(pipe.sync().error_number(), EINVAL);
  EXPECT_TRUE(pipe.close());
  EXPECT_FALSE(pipe.is_open());
}

TEST(StreamFile, WritesThroughTheStream) {
  char* memory = nullptr;
  std::size_t size = 0;
  std::FILE* stream = ::open_memstream(&memory, &size);
  StreamFile file(stream, "memory");
  EXPECT_EQ(file.descriptor(), -1);
  ASSERT_TRUE(file.append("kot", 3));
  ASSERT_TRUE(file.flush());
  EXPECT_EQ(std::string(memory, size), "kot");
  std::fclose(stream);
  std::free(memory);
}

}  // namespace
}  // namespace xv::platform
