#include <gtest/gtest.h>

#include "format/packed_record.h"
#include "format/test_index_builder.h"
#include "xv2tool/info.h"
#include "xv2tool/unpack.h"

namespace xv::xv2tool {
namespace {

using namespace format::test;

TEST(Info, FormatsEveryField) {
  const std::string text = format_info(
      gather_info(format::KeyIndexView(build_index(two_records(), two_records_nodes()))));
  EXPECT_EQ(text,
            "label:                       PL\n"
            "contact link:                sms://+48000000000\n"
            "records:                     2\n"
            "index mode:                  1 (leaf values are record offsets)\n"
            "node table offset:           76\n"
            "offset table offset:         130\n"
            "record area offset:          138\n"
            "file size:                   162\n"
            "nodes:                       2\n"
            "leaves:                      2\n"
            "records without key digits:  0\n"
            "records not in the trie:     0 (dropped duplicates)\n"
            "longest collision chain:     0\n");
}

std::string packed(const std::vector<TestRecord>& records) {
  std::string out;
  for (const TestRecord& r : records) encode_packed_record(out, r.title, r.text);
  return out;
}

TEST(Unpack, GivesBackEveryRecordInRecordOrder) {
  const std::vector<TestRecord> records = {{"kot", "cat"},
                                           {"", ""},
                                           {"\xa3\xf3\x64\x9f", "line one\r\nline two"},
                                           {"a b", "x"},
                                           {std::string(255, 'a'), std::string(65535, 'z')}};
  for (const std::uint32_t mode : {1u, 2u}) {
    const std::string bytes = build_index(records, {{{1, rec(1)}}}, "PL", mode);
    std::string out;
    const auto problem =
        unpack(format::KeyIndexView(bytes), [&](std::string_view t, std::string_view x) {
          encode_packed_record(out, t, x);
          return true;
        });
    EXPECT_FALSE(problem);
    EXPECT_EQ(out, packed(records));
  }
}

TEST(Unpack, StopsAtTheFirstDamagedRecord) {
  std::string bytes = build_index(two_records(), two_records_nodes());
  bytes.resize(155);
  std::size_t seen = 0;
  const auto problem = unpack(format::KeyIndexView(bytes), [&](std::string_view, std::string_view) {
    ++seen;
    return true;
  });
  ASSERT_TRUE(problem);
  EXPECT_EQ(seen, 1u);
  EXPECT_EQ(problem->offset, 150u);
  // A sink that stops (a failed write) is no problem of the file.
  seen = 0;
  const auto none = unpack(format::KeyIndexView(build_index(two_records(), two_records_nodes())),
                           [&](std::string_view, std::string_view) {
                             ++seen;
                             return false;
                           });
  EXPECT_FALSE(none);
  EXPECT_EQ(seen, 1u);
}

}  // namespace
}  // namespace xv::xv2tool
