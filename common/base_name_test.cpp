#include "common/base_name.h"

#include <gtest/gtest.h>

namespace xv {
namespace {

TEST(BaseName, CutsTheLastComponentAtItsFirstDot) {
  struct Case {
    std::string_view path, base;
  } cases[] = {
      {"words", "words"},
      {"words.txt", "words"},
      {"a.b.c.xv1", "a"},
      {"words/de-pl.txt", "words/de-pl"},
      {"my.dicts/words.v2.xv1", "my.dicts/words"},
      {"my.dicts/words", "my.dicts/words"},
      {"./words.xv0", "./words"},
      {"../up.xv0", "../up"},
      {".hidden", ".hidden"},
      {"/abs/.hidden.xv1", "/abs/.hidden"},
      {"dir/", "dir/"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(base_name(c.path), c.base) << c.path;
}

TEST(ParentFolder, IsWhatComesBeforeTheLastSlash) {
  struct Case {
    std::string_view path, folder;
  } cases[] = {
      {"lexon.mdb", "."},         {"/lexon.mdb", "/"}, {"a/b/lexon.mdb", "a/b"},
      {"/abs/lexon.mdb", "/abs"}, {"dir/", "dir"},     {"", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(parent_folder(c.path), c.folder) << c.path;
}

}  // namespace
}  // namespace xv
