#include "index_writer.h"

#include "input_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace xv::keyindex {
namespace {

using File = xv::FilePtr;

TEST(IndexWriter, RefusesMoreRecordsThanModeTwoLeavesCanName) {
  // 8,388,609 empty records make a file of about 92 MB: index mode 2, whose
  // leaf values (record numbers) stop at 8,388,607.
  File staging(std::tmpfile());
  File out(std::tmpfile());
  IndexWriter writer(staging.get(), "tmp.xxx");
  for (std::uint32_t r = 0; r < 8388609; ++r) ASSERT_TRUE(writer.stage_record("", "", r).ok());
  KeyTrie trie;
  IndexHeader header = make_header("L", "sms://+1");
  platform::DescriptorFile out_file(::fileno(out.get()));
  const Status s = writer.write_index(trie, out_file, "big.xv2", header);
  EXPECT_EQ(s.message(), "8388609 records; a key index file of this size holds at most 8388608");
}

TEST(IndexWriter, HeaderFieldsBeforeTheTables) {
  const IndexHeader h = make_header("PL-EN", "sms://+48123");
  EXPECT_EQ(h.word(kFixed44Offset), 44u);
  EXPECT_EQ(h.word(kFixed666Offset), 666u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.bytes.data()) + kLabelOffset), "PL-EN");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.bytes.data()) + kContactOffset),
            "sms://+48123");
  EXPECT_EQ(h.word(kIndexModeOffset) | h.word(kRecordCountOffset) | h.word(kRecordAreaOffset) |
                h.word(kNodeTableOffset) | h.word(kOffsetTableOffset),
            0u);
}

}  // namespace
}  // namespace xv::keyindex
