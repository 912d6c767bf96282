#include "keyindex/index_writer.h"

#include "common/platform/input_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace xv::keyindex {

using namespace xv::format;
namespace {

using File = xv::FilePtr;

TEST(IndexWriter, RefusesMoreRecordsThanModeTwoLeavesCanName) {
  // 8,388,609 empty records make a file of about 92 MB: index mode 2, whose
  // leaf values (record numbers) stop at 8,388,607.
  File staging(std::tmpfile());
  File out(std::tmpfile());
  IndexWriter writer(staging.get(), "tmp.xxx");
  for (std::uint32_t r = 0; r < 8388609; ++r) ASSERT_TRUE(writer.stage_record("", "", r).ok());
  SortedTrie trie;  // no records added: no nodes
  KeyIndexHeader header = make_header("L", "sms://+1");
  platform::DescriptorFile out_file(::fileno(out.get()), "big.xv2");
  const Status s = writer.write_index(trie, out_file, header);
  EXPECT_EQ(s.message(), "8388609 records; a key index file of this size holds at most 8388608");
}
}  // namespace
}  // namespace xv::keyindex
