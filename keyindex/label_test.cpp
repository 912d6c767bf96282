#include "keyindex/label.h"

#include <gtest/gtest.h>

namespace xv::keyindex {
namespace {

TEST(HeaderLabel, Utf8IsConvertedAndAnythingElseKeptByteForByte) {
  struct Case {
    std::string typed;
    std::string bytes;
    bool converted;
    std::string error = "";
  } cases[] = {
      {"PL-EN", "PL-EN", false},
      {"", "", false},
      {"ŁÓDŹ-PL", "\xA3\xD3\x44\x8F-PL", true},
      // Ten Polish letters: 20 bytes of UTF-8, 10 in the header.
      {"ŻÓŁWIĄTKOĘ", "\xAF\xD3\xA3WI\xA5TKO\xCA", true},
      {"ZAŻÓŁĆGĘŚLĄJAŹŃ", "ZA\xAF\xD3\xA3\xC6G\xCA\x8CL\xA5JA\x8F\xD1", true},
      {"ZAŻÓŁĆGĘŚLĄJAŹŃY", "", true,
       "dictionary label \"ZAŻÓŁĆGĘŚLĄJAŹŃY\" is 16 characters long; at most 15 fit the header"},
      {"ŁÓDŹ 東京", "", true,
       "dictionary label \"ŁÓDŹ 東京\": '東' has no Windows-1250 form, the code page of key "
       "index files"},
      // Already Windows-1250 (not UTF-8): as typed.
      {"\xA3\xF3\x64\x9F", "\xA3\xF3\x64\x9F", false},
      // UTF-8 cut in the middle of a character: not UTF-8, as typed.
      {"\xC5\x81\xC3", "\xC5\x81\xC3", false},
  };
  for (const Case& c : cases) {
    const HeaderLabel label = header_label(c.typed);
    EXPECT_EQ(label.status.message(), c.error) << c.typed;
    EXPECT_EQ(label.status.is(StatusKind::bad_input), !c.error.empty()) << c.typed;
    EXPECT_EQ(label.converted, c.converted) << c.typed;
    if (c.error.empty()) {
      EXPECT_EQ(label.bytes, c.bytes) << c.typed;
    }
  }
}

}  // namespace
}  // namespace xv::keyindex
