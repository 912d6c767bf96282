#include "linepack/diagnostics.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace xv::linepack {
namespace {

using Kind = PackWarning::Kind;

TEST(Diagnostics, LimitsWarningsPerKindAndSumsUpTheRest) {
  WarningLimiter limiter("in.txt", 2);
  std::vector<std::string> shown;
  for (std::uint64_t line = 1; line <= 5; ++line) {
    if (auto m = limiter.take({Kind::nul_byte, line})) shown.push_back(*m);
  }
  if (auto m = limiter.take({Kind::long_text, 8, 70000})) shown.push_back(*m);
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "in.txt:1: warning: NUL byte in the line; written as data, keyindex ends "
                       "the field there",
                       "in.txt:2: warning: NUL byte in the line; written as data, keyindex ends "
                       "the field there",
                       "in.txt:8: warning: text of 70000 bytes, over the 65535 a key index "
                       "holds; written whole, keyindex will cut it"}));
  EXPECT_EQ(limiter.summary(),
            (std::vector<std::string>{"in.txt: warning: 3 more lines with a NUL byte not shown "
                                      "(5 in all)"}));
}

TEST(Diagnostics, NamesTheLineThatCannotBePacked) {
  const Status utf8 = malformed_utf8_error("in.txt", 7, 12);
  EXPECT_TRUE(utf8.is(StatusKind::bad_input));
  EXPECT_EQ(utf8.message(),
            "in.txt:7:12: error: malformed UTF-8; is the file in Windows-1250? Then run without "
            "--from-utf8");
  EXPECT_EQ(line_too_long_error("in.txt", 4).message(),
            "in.txt:4: error: line too long for a packed record (over 4294967295 bytes)");
  EXPECT_EQ(line_over_limit_error("in.txt", 3, kLineLimit).message(),
            "in.txt:3: error: line longer than 67108864 bytes; is it a text dictionary?");

  PackResult result;
  EXPECT_EQ(describe_substitutions(result), std::nullopt);
  result.substitutions = 1;
  result.first_substitution_line = 4;
  EXPECT_EQ(describe_substitutions(result),
            "1 character outside Windows-1250 was written as '?' (the first on line 4)");
}

}  // namespace
}  // namespace xv::linepack
