// What the phone will get wrong: each kind of fault on a dictionary that
// keyindex wrote, with its reason, and the text it is saved as.
#include "xv2view/core/phone_faults.h"

#include <gtest/gtest.h>

#include "common/testing/test_support.h"
#include "xv2view/core/test_dictionaries.h"

namespace xv::xv2view {
namespace {

class PhoneFaultsTest : public xv::testing::TempDirTest {};

TEST_F(PhoneFaultsTest, EachKindWithItsReason) {
  const std::vector<test::Entry> entries = {
      {"alf", "1"},
      {"alf", "2"},
      {"ALF", "3"},  // dropped: the third "alf" of its chain
      {"B2B", "4"},
      {"3D", "5"},
      {"\xC9vora", "6"},        // Évora in Windows-1250
      {"wiecz\xC3\xB3r", "7"},  // "wieczór" in UTF-8, stored byte for byte
      {"dzie\xF1 dobry", "8"},
      {"\xBF\xF3\xB3w", "9"},  // żółw: sound
  };
  xv::testing::write_file(path("dict.xv1"), test::packed(entries));
  const std::string bytes = test::keyindex_file(dir_, "PL", "dict");
  const format::KeyIndexView view(bytes);
  const format::KeyIndexStatistics stats = format::gather_statistics(view, {false, 0, SIZE_MAX});
  const std::vector<PhoneFault> faults = phone_faults(view, stats.unreachable);
  std::string rows;
  for (const PhoneFault& f : faults) rows += std::to_string(f.record) + " " + f.reason + "\n";
  EXPECT_EQ(rows,
            "2 dropped duplicate: record 0 \"alf\" is listed in its place\n"
            "3 typed as 2 only: folding ends the title at \"2\" (position 2)\n"
            "4 no keys: its first character \"3\" is on no key, so no key sequence reaches it\n"
            "5 no keys: its first character \"É\" is on no key, so no key sequence reaches it\n"
            "6 typed as 94329 only: folding ends the title at \"Ă\" (position 6)\n"
            "6 looks like UTF-8 stored as Windows-1250: meant \"wieczór\"?\n"
            "7 no key digits: \" \" (position 6) is on no key\n");
  EXPECT_EQ(phone_faults_report(view, "dict.xv2", std::span(faults).first(2)),
            "# What the phone will get wrong in dict.xv2: 2 entries\n"
            "# record\ttitle\treason\n"
            "2\tALF\tdropped duplicate: record 0 \"alf\" is listed in its place\n"
            "3\tB2B\ttyped as 2 only: folding ends the title at \"2\" (position 2)\n");
}

TEST(LooksLikeUtf8, OnlyValidUtf8BeyondAscii) {
  EXPECT_TRUE(looks_like_utf8("wiecz\xC3\xB3r"));
  EXPECT_TRUE(looks_like_utf8("\xC5\xBC\xC3\xB3\xC5\x82w"));  // żółw in UTF-8
  EXPECT_FALSE(looks_like_utf8("kot"));                       // ASCII alone
  EXPECT_FALSE(looks_like_utf8("\xBF\xF3\xB3w"));             // żółw in Windows-1250
  EXPECT_FALSE(looks_like_utf8("pa\xB3"));                    // pał in Windows-1250
  EXPECT_FALSE(looks_like_utf8("wiecz\xC3"));                 // cut in the middle
}

}  // namespace
}  // namespace xv::xv2view
