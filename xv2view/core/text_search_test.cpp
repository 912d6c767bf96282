// Find in texts: the records whose text holds the word, whatever the case.
#include "xv2view/core/text_search.h"

#include <gtest/gtest.h>

#include "common/testing/test_support.h"
#include "xv2view/core/test_dictionaries.h"

namespace xv::xv2view {
namespace {

class TextSearchTest : public xv::testing::TempDirTest {};

TEST_F(TextSearchTest, RecordsWhoseTextHoldsTheWord) {
  const std::vector<test::Entry> entries = {{"kot", "a cat"},
                                            {"pies", "a dog; Cat's enemy"},
                                            {"\xBF\xF3\xB3w", "turtle (\xA3\xF3\x64\x8F)"},
                                            {"mysz", "a mouse"},
                                            {"caf\xE9", "coffee, CAF\xC9"}};
  xv::testing::write_file(path("d.xv1"), test::packed(entries));
  const std::string bytes = test::keyindex_file(dir_, "PL", "d");
  const format::KeyIndexView view(bytes);
  // "CAT" with limit 1 shows that `records` stops at the limit while `total` still counts every
  // match.
  struct Case {
    const char* word;
    std::size_t limit;
    std::vector<std::uint32_t> records;
    std::uint64_t total;
  } cases[] = {
      {"cat", 10, {0, 1}, 2}, {"CAT", 1, {0}, 2},   {"łódź", 10, {2}, 1}, {"ŁÓDŹ", 10, {2}, 1},
      {"caf", 10, {4}, 1},    {"zebra", 10, {}, 0}, {"a ", 0, {}, 3},     {"", 10, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    TextMatches m;
    ASSERT_TRUE(find_in_texts(view, c.word, c.limit, m).ok());
    EXPECT_EQ(m.records, c.records);
    EXPECT_EQ(m.total, c.total);
  }
  // A Cyrillic word fails the conversion, and the message quotes the word as given.
  TextMatches m;
  EXPECT_EQ(find_in_texts(view, "жук", 10, m).message(),
            "\"жук\" cannot be written in Windows-1250");
}

}  // namespace
}  // namespace xv::xv2view
