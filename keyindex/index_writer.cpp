#include "keyindex/index_writer.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/byte_order.h"
#include "common/platform/aligned_buffer.h"
#include "common/platform/thread.h"
#include "common/platform/writeback.h"

namespace xv::keyindex {

using namespace xv::format;  // the layout this writer produces

Status IndexWriter::stage_record(std::string_view title, std::string_view text,
                                 std::uint32_t record) {
  const std::size_t size = index_record_size(title.size(), text.size());
  if (staged_ + size > UINT32_MAX) {
    return Status::error("the records do not fit a key index file (4 GiB at most)");
  }
  offsets_.push_back(static_cast<std::uint32_t>(staged_));

  if (!block_) block_ = std::make_unique_for_overwrite<unsigned char[]>(kStageBlock + kSlack);
  if (block_used_ + size > kStageBlock) {
    if (Status s = flush_staged(); !s) return s;
  }
  // An index record is at most 7 + 255 + 65,535 bytes: it always fits a block.
  encode_index_record(block_.get() + block_used_, title, record, text);
  block_used_ += size;
  staged_ += size;
  return {};
}

namespace {

// Copies `n` bytes unless one of them is NUL, in which case it returns false
// having copied some. May read up to 15 bytes beyond `from + n` where that
// stays within the page of `from + n - 1` (so never past a mapping's end) and
// write up to 15 bytes beyond `to + n`.
bool copy_without_nul(unsigned char* to, const char* from, std::size_t n) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const auto chunk_has_nul = [&](const char* at, unsigned char* put, unsigned mask) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(put), v);
    return (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) & mask) != 0;
  };
  if (n == 0) return true;  // `from` may be the end of a mapping
  if (n < 16) {
    if ((reinterpret_cast<std::uintptr_t>(from) & 4095) > 4096 - 16) {  // would cross a page
      for (std::size_t i = 0; i < n; ++i) {
        if ((to[i] = static_cast<unsigned char>(from[i])) == 0) return false;
      }
      return true;
    }
    return !chunk_has_nul(from, to, (1u << n) - 1);
  }
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    if (chunk_has_nul(from + i, to + i, 0xFFFF)) return false;
  }
  return i == n || !chunk_has_nul(from + n - 16, to + n - 16, 0xFFFF);
#else
  if (std::memchr(from, 0, n) != nullptr) return false;
  std::memcpy(to, from, n);
  return true;
#endif
}

}  // namespace

bool IndexWriter::stage_whole_record(std::string_view title, std::string_view text,
                                     std::uint32_t record, Status& status) {
  const std::size_t size = index_record_size(title.size(), text.size());
  if (title.size() > kMaxTitleLength || text.size() > kMaxTextLength ||
      staged_ + size > UINT32_MAX) {
    return false;
  }
  if (!block_) block_ = std::make_unique_for_overwrite<unsigned char[]>(kStageBlock + kSlack);
  if (block_used_ + size > kStageBlock) {
    status = flush_staged();
    if (!status) return true;
  }
  unsigned char* const p = block_.get() + block_used_;
  p[0] = static_cast<unsigned char>(title.size());
  if (!copy_without_nul(p + 1, title.data(), title.size())) return false;
  put_le32(p + 1 + title.size(), record);
  put_le16(p + 5 + title.size(), static_cast<std::uint32_t>(text.size()));
  if (!copy_without_nul(p + 7 + title.size(), text.data(), text.size())) return false;
  offsets_.push_back(static_cast<std::uint32_t>(staged_));
  block_used_ += size;
  staged_ += size;
  return true;
}

Status IndexWriter::flush_staged() {
  errno = 0;
  const bool ok =
      block_used_ == 0 || fwrite_unlocked(block_.get(), 1, block_used_, staging_) == block_used_;
  Status status = ok ? Status() : Status::from_errno("cannot write", staging_name_);
  block_used_ = 0;
  if (status.ok() && block_written_) block_written_(staged_);
  return status;
}

Status IndexWriter::finish_staging() {
  if (Status s = flush_staged(); !s) return s;
  errno = 0;
  if (std::fflush(staging_) != 0) return Status::from_errno("cannot write", staging_name_);
  return {};
}

Status IndexWriter::place(std::uint64_t nodes, KeyIndexHeader& header) const {
  const std::uint64_t records = offsets_.size();
  if (nodes > kMaxNodes) {
    return Status::error("the key trie has " + std::to_string(nodes) +
                         " nodes; a key index file holds at most " + std::to_string(kMaxNodes));
  }
  const std::uint64_t base = kHeaderSize + kNodeSize * nodes + kOffsetEntrySize * records;
  const std::uint64_t file_size = base + staged_;
  const std::uint32_t mode = index_mode_for_size(file_size);
  if (mode == kModeRecordNumbers && records > std::uint64_t{kMaxSlotPayload} + 1) {
    return Status::error(std::to_string(records) +
                         " records; a key index file of this size holds at most " +
                         std::to_string(std::uint64_t{kMaxSlotPayload} + 1));
  }
  if (file_size > UINT32_MAX) {
    return Status::error("the key index file would be " + std::to_string(file_size) +
                         " bytes; it holds at most 4 GiB");
  }
  header.index_mode = mode;
  place_sections(header, nodes, records);
  return {};
}

Status IndexWriter::write_tables(const SortedTrie& trie, platform::DescriptorFile& out,
                                 const KeyIndexHeader& header) {
  const std::uint32_t mode = header.index_mode;
  const std::uint32_t base = header.record_area_offset;
  const std::size_t size = kNodeSize * std::size_t{trie.node_count()};
  platform::AlignedBuffer table(size);
  auto* const bytes = reinterpret_cast<unsigned char*>(table.data());
  if (mode == kModeOffsets) {
    trie.encode_nodes(bytes, [&](std::uint32_t record) { return offsets_[record] + base; });
  } else {
    trie.encode_nodes(bytes, [](std::uint32_t record) { return record; });
  }
  if (Status s = out.write_at(kHeaderSize, bytes, size); !s) return s;
  if (Status s = out.seek(kHeaderSize + size); !s) return s;
  return write_offsets(out, base);
}

Status IndexWriter::write_index(const SortedTrie& trie, platform::DescriptorFile& out,
                                KeyIndexHeader& header) {
  if (Status s = start_record_area(trie.node_count(), out, header); !s) return s;
  return finish_index(trie, out, header);
}

Status IndexWriter::start_record_area(std::uint64_t nodes, platform::DescriptorFile& out,
                                      KeyIndexHeader& header) {
  if (Status s = place(nodes, header); !s) return s;
  if (Status s = finish_staging(); !s) return s;
  // The record area's place is known now: it is copied there on a thread
  // of its own while this one goes on (the tables are written in front of
  // it, by explicit offsets).
  const platform::CopyRange range{
      ::fileno(staging_),        staging_name_, out.descriptor(), out.name(),
      header.record_area_offset, staged_,       start_writeback_, 0};
  copier_ =
      platform::start_thread("keyindex-copy", [this, range] { copied_ = range_copy_(range); });
  if (!copier_.joinable()) copied_ = range_copy_(range);
  return {};
}

Status IndexWriter::finish_index(const SortedTrie& trie, platform::DescriptorFile& out,
                                 const KeyIndexHeader& header) {
  Status tables;
  try {
    tables = write_tables(trie, out, header);
  } catch (const std::bad_alloc&) {
    tables = Status::error("out of memory while writing " + out.name());
  }
  if (copier_.joinable()) copier_.join();
  if (!tables) return tables;
  if (start_writeback_) start_writeback(out.descriptor(), 0, header.record_area_offset);
  // "cannot read" the staging file, or "cannot write" the output.
  return copied_;
}

Status IndexWriter::write_offsets(platform::DescriptorFile& out, std::uint32_t base) {
  constexpr std::size_t kBatch = 16384;
  unsigned char buffer[4 * kBatch];
  for (std::size_t first = 0; first < offsets_.size(); first += kBatch) {
    const std::size_t count = std::min(kBatch, offsets_.size() - first);
    for (std::size_t i = 0; i < count; ++i) put_le32(buffer + 4 * i, offsets_[first + i] + base);
    if (Status s = out.append(buffer, 4 * count); !s) return s;
  }
  return {};
}

}  // namespace xv::keyindex
