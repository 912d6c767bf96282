/*
 * Checks three things. The meter draws nothing when it is disabled or the table is below
 * kLargeTable. A large table gets one redraw per whole percent. The line starts at 0% and ends
 * with a newline after 100%.
 */
#include "tabulo/cli/progress_meter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace xv::tabulo {
namespace {

std::string drawn(bool enabled, std::size_t total, std::size_t step) {
  std::FILE* out = std::tmpfile();
  {
    ProgressMeter meter(out, enabled);
    for (std::size_t done = 0; done <= total; done += step) meter.update(done, total);
  }
  // The meter's destructor has already run finish() at the end of the block, so ftell gives the
  // full length written, the final newline included.
  std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);
  return text;
}

TEST(ProgressMeter, DrawsOnlyLargeTablesOnATerminalOncePerPercent) {
  EXPECT_EQ(drawn(false, 200000, 1000), "");
  EXPECT_EQ(drawn(true, ProgressMeter::kLargeTable - 1, 100), "");
  const std::string line = drawn(true, 200000, 1000);
  EXPECT_EQ(line.rfind("\rReading rows: 0 of 200000 (0%)", 0), 0u);
  EXPECT_NE(line.find("\rReading rows: 200000 of 200000 (100%)\n"), std::string::npos);
  std::size_t redraws = 0;
  for (const char c : line) redraws += c == '\r';
  // Steps of 1000 over 200000 rows make 201 updates. Each percent is hit twice except 100, so
  // there are 101 distinct percents, 0 through 100.
  EXPECT_EQ(redraws, 101u);
}

}  // namespace
}  // namespace xv::tabulo
