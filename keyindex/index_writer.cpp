/*
 * Records are staged in a 256 KiB block and written to the staging stream block by block, while
 * offsets_ remembers each record's staging offset. Each successful block write publishes the
 * written length under copy_mutex_ to the copy loop, which moves the staging bytes to the record
 * area of the output in steps of at least 8 MiB, or all at once when staging has ended. place()
 * checks the limits and fixes the section offsets. finish_index() then writes the node and offset
 * tables in front of the record area while that copy runs, and waits for it.
 */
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
  // staged_ is an offset within the record area and is kept in a u32, so the whole area must stay
  // within 4 GiB.
  if (staged_ + size > UINT32_MAX) {
    return Status::error("the records do not fit a key index file (4 GiB at most)");
  }
  Status status;
  unsigned char* const room = block_room(size, status);
  if (room == nullptr) return status;
  encode_index_record(room, title, record, text);
  keep_staged(size);
  return {};
}

unsigned char* IndexWriter::block_room(std::size_t size, Status& status) {
  // The kSlack bytes past kStageBlock take the up to 15 bytes that copy_without_nul writes beyond
  // a record ending at the block's end.
  if (!block_) block_ = std::make_unique_for_overwrite<unsigned char[]>(kStageBlock + kSlack);
  // A record that would pass the block's end sends the block to the stream first, so no record is
  // ever split across two writes.
  if (block_used_ + size > kStageBlock) {
    status = flush_staged();
    if (!status) return nullptr;
  }
  // An index record is at most 7 + 255 + 65,535 bytes: it always fits a block.
  return block_.get() + block_used_;
}

void IndexWriter::keep_staged(std::size_t size) {
  // The offset is taken before staged_ advances, so the first record is at 0 and a record of 40
  // bytes puts the next at 40.
  offsets_.push_back(static_cast<std::uint32_t>(staged_));
  block_used_ += size;
  staged_ += size;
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
  // A field under 16 bytes is read in one 16-byte load unless its start lies in the last 15 bytes
  // of a 4 KiB page; for n = 5 the mask 0x1F looks only at the field's bytes.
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
  // A tail such as n = 20 is covered by a second load at from + 4, which copies bytes 4 to 15
  // again; this keeps every store within to + n.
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
  unsigned char* const room = block_room(size, status);
  // True with `status` set reports the failed block write instead of sending the caller to
  // stage_record().
  if (room == nullptr) return true;
  // On a NUL, keep_staged() is skipped, so block_used_ does not move and the next record
  // overwrites the partial bytes.
  if (!encode_index_record(room, title, record, text, copy_without_nul)) return false;
  keep_staged(size);
  return true;
}

Status IndexWriter::flush_staged() {
  // errno is cleared so that a failing write reports its own errno and not one left from earlier.
  errno = 0;
  const bool ok =
      block_used_ == 0 || fwrite_unlocked(block_.get(), 1, block_used_, staging_) == block_used_;
  Status status = ok ? Status() : Status::from_errno("cannot write", staging_name_);
  // The block is emptied even when the write fails.
  block_used_ = 0;
  // Only after a successful write does staged_ equal what the stream holds, so only then is it
  // published to the copy.
  if (status.ok()) staged_to_copy(false);
  return status;
}

Status IndexWriter::finish_staging() {
  Status status = flush_staged();
  errno = 0;
  if (status && std::fflush(staging_) != 0) {
    status = Status::from_errno("cannot write", staging_name_);
  }
  // The end is signalled even after a failure, so that a waiting copy wakes and returns instead of
  // waiting for bytes that will never come.
  staged_to_copy(true);
  return status;
}

void IndexWriter::staged_to_copy(bool ended) {
  {
    std::lock_guard lock(copy_mutex_);
    written_ = staged_;
    staging_ended_ = staging_ended_ || ended;
  }
  // Notifying after the lock is released lets the copy thread take the mutex at once.
  copy_wake_.notify_one();
}

void IndexWriter::start_copy(platform::DescriptorFile& out, std::uint64_t nodes,
                             std::uint64_t records) {
  const std::uint64_t base = record_area_offset(nodes, records);
  // copy_out_ stays null here, so finish_index() makes no copy by hand either.
  if (nodes > kMaxNodes || base > UINT32_MAX) return;  // place() will refuse the file
  copy_out_ = &out;
  copy_base_ = base;
  copier_ = platform::start_thread("keyindex-copy", [this] { copy_status_ = copy_record_area(); });
}

void IndexWriter::stop_copy() {
  {
    std::lock_guard lock(copy_mutex_);
    copy_stopped_ = true;
  }
  copy_wake_.notify_one();
  if (copier_.joinable()) copier_.join();
}

Status IndexWriter::copy_record_area() {
  for (;;) {
    std::uint64_t written;
    bool ended;
    {
      std::unique_lock lock(copy_mutex_);
      copy_wake_.wait(
          lock, [&] { return copy_stopped_ || staging_ended_ || written_ - copied_ >= kCopyStep; });
      if (copy_stopped_) return {};
      written = written_;
      ended = staging_ended_;
    }
    // The staging offset copied_ maps to copy_base_ + copied_ in the output.
    if (written > copied_) {
      const platform::CopyRange range{
          ::fileno(staging_),   staging_name_,     copy_out_->descriptor(), copy_out_->name(),
          copy_base_ + copied_, written - copied_, start_writeback_,        copied_};
      if (Status s = range_copy_(range); !s) return s;
      copied_ = written;
    }
    // `ended` was read together with `written`, so when it is set the last bytes have just been
    // copied.
    if (ended) return {};
  }
}

Status IndexWriter::place(std::uint64_t nodes, KeyIndexHeader& header) const {
  const std::uint64_t records = offsets_.size();
  if (nodes > kMaxNodes) {
    return Status::error("the key trie has " + std::to_string(nodes) +
                         " nodes; a key index file holds at most " + std::to_string(kMaxNodes));
  }
  const std::uint64_t base = record_area_offset(nodes, records);
  const std::uint64_t file_size = base + staged_;
  const std::uint32_t mode = index_mode_for_size(file_size);
  // In mode 2 a leaf holds a record number in 23 bits, so records 0 to 0x7FFFFF, 8,388,608 of
  // them, fit.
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
  // 27 bytes per node: a trie of 1,000 nodes needs a table of 27,000 bytes.
  const std::size_t size = kNodeSize * std::size_t{trie.node_count()};
  platform::AlignedBuffer table(size);
  auto* const bytes = reinterpret_cast<unsigned char*>(table.data());
  if (mode == kModeOffsets) {
    // In mode 1 a leaf holds the record's absolute file offset, its staging offset plus the record
    // area's start.
    trie.encode_nodes(bytes, [&](std::uint32_t record) { return offsets_[record] + base; });
  } else {
    trie.encode_nodes(bytes, [](std::uint32_t record) { return record; });
  }
  if (Status s = out.write_at(kHeaderSize, bytes, size); !s) return s;
  // The seek puts the output's position right after the node table, where write_offsets() appends.
  if (Status s = out.seek(kHeaderSize + size); !s) return s;
  return write_offsets(out, base);
}

Status IndexWriter::write_index(SortedTrie& trie, platform::DescriptorFile& out,
                                KeyIndexHeader& header) {
  if (Status s = place(trie.node_count(), header); !s) return s;
  // place() runs first, so a file that does not fit fails before the staging is finished;
  // start_copy() then finds staging ended and copies everything in one pass.
  if (Status s = finish_staging(); !s) return s;
  start_copy(out, trie.node_count(), record_count());
  return finish_index(trie, out, header);
}

Status IndexWriter::finish_index(SortedTrie& trie, platform::DescriptorFile& out,
                                 const KeyIndexHeader& header) {
  // The tables go in front of the record area, by explicit offsets, while
  // the copy fills it.
  Status tables;
  try {
    tables = write_tables(trie, out, header);
  } catch (const std::bad_alloc&) {
    tables = Status::error("out of memory while writing " + out.name());
  }
  // The nodes are given back even when the tables fail.
  trie.release_nodes();
  if (copier_.joinable()) {
    copier_.join();
  } else if (copy_out_ != nullptr && tables) {
    copy_status_ = copy_record_area();  // no thread could be had
  }
  if (!tables) return tables;
  // Writeback is started for the header, node table and offset table, everything in front of the
  // record area.
  if (start_writeback_) start_writeback(out.descriptor(), 0, header.record_area_offset);
  return copy_status_;
}

Status IndexWriter::write_offsets(platform::DescriptorFile& out, std::uint32_t base) {
  constexpr std::size_t kBatch = 16384;
  // 16,384 entries of 4 bytes make a 64 KiB stack buffer, written with one append per batch.
  unsigned char buffer[4 * kBatch];
  for (std::size_t first = 0; first < offsets_.size(); first += kBatch) {
    const std::size_t count = std::min(kBatch, offsets_.size() - first);
    for (std::size_t i = 0; i < count; ++i) put_le32(buffer + 4 * i, offsets_[first + i] + base);
    if (Status s = out.append(buffer, 4 * count); !s) return s;
  }
  return {};
}

}  // namespace xv::keyindex
