/*
 * Tests that a LibmdbMessages::Catch diverts stderr into the messages only while it lives, also
 * when nested, that a line written in several calls is joined before it is judged, and that each
 * line holding one of the failed-read phrases is counted once.
 */
#include "sources/libmdb_messages.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace xv::sources {
namespace {

TEST(LibmdbMessages, CatchesStderrWhileACatchLivesAndCountsFailedReads) {
  LibmdbMessages messages;
  ::testing::internal::CaptureStderr();
  {
    const LibmdbMessages::Catch caught(messages);
    std::fprintf(stderr, "offset %lu is beyond EOF\n", 57344ul);
    {
      const LibmdbMessages::Catch nested(messages);
      // Matches none of the failed-read phrases, so it is kept but not counted.
      std::fprintf(stderr, "warning: page %d from map doesn't match\n", 14);
    }
    std::fputs("Warning: defaulting to brute force read\n", stderr);
    std::fprintf(stderr, "Warning: incorrect ");  // a line in two calls
    std::fprintf(stderr, "memo length\n");
  }
  std::fputs("after\n", stderr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "after\n");
  EXPECT_EQ(messages.text(),
            "offset 57344 is beyond EOF\n"
            "warning: page 14 from map doesn't match\n"
            "Warning: defaulting to brute force read\n"
            "Warning: incorrect memo length\n");
  // Only the EOF line and the memo line, joined from two writes, count.
  EXPECT_EQ(messages.failed_reads(), 2u);
}

TEST(LibmdbMessages, EachLineThatReportsAFailedRead) {
  const char* failed[] = {
      "offset 57344 is beyond EOF",
      "error: reading page 14 failed.",
      "mdb_read_table: Unable to read page 7",
      "Unable to read table MSysObjects",
      "mdb_read_table: Page 2 [size=4096] is not a valid table definition page (First byte = 0x00, "
      "expected 0x02)",
      "mdb_read_table: Unable to find page row 3",
      "Warning: incorrect memo length",
      "Unhandled memo field flags = 20",
      "Couldn't open memory buffer",
      "warning: Invalid page buffer detected in mdb_crack_row.",
  };
  for (const char* line : failed) {
    // A fresh object for each line, so each count starts at zero.
    LibmdbMessages messages;
    messages.add(std::string(line) + "\n");
    EXPECT_EQ(messages.failed_reads(), 1u) << line;
  }
}

}  // namespace
}  // namespace xv::sources
