#include "index_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "atomic_file.h"
#include "byte_order.h"
#include "writeback.h"

namespace xv::keyindex {

using namespace xv::format;  // the layout this writer produces
namespace {

std::string write_error(const std::string& name) {
  return system_error_message("cannot write", name, errno != 0 ? errno : EIO);
}

}  // namespace

Status IndexWriter::stage_record(std::string_view title, std::string_view text,
                                 std::uint32_t record) {
  const std::size_t size = index_record_size(title.size(), text.size());
  if (staged_ + size > UINT32_MAX) {
    return Status::error("the records do not fit a key index file (4 GiB at most)");
  }
  offsets_.push_back(static_cast<std::uint32_t>(staged_));

  if (!block_) block_ = std::make_unique_for_overwrite<unsigned char[]>(kStageBlock);
  if (block_used_ + size > kStageBlock && !flush_staged()) {
    return Status::error(write_error(staging_name_));
  }
  // An index record is at most 7 + 255 + 65,535 bytes: it always fits a block.
  encode_index_record(block_.get() + block_used_, title, record, text);
  block_used_ += size;
  staged_ += size;
  return {};
}

bool IndexWriter::flush_staged() {
  errno = 0;
  const bool ok = block_used_ == 0 ||
                  fwrite_unlocked(block_.get(), 1, block_used_, staging_) == block_used_;
  block_used_ = 0;
  return ok;
}

Status IndexWriter::write_index(KeyTrie& trie, std::FILE* out, const std::string& out_name,
                                KeyIndexHeader& header) {
  const std::uint64_t nodes = trie.node_count();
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

  errno = 0;
  if (!flush_staged() || std::fflush(staging_) != 0) return Status::error(write_error(staging_name_));
  // The record area's place is known now: the kernel copies it there on a
  // thread of its own while this one encodes and writes the two tables in
  // front of it (the two write different parts of the file, the copy by
  // explicit offsets, the tables through the stream).
  RecordCopy copy{::fileno(staging_), ::fileno(out), base, staged_, start_writeback_};
  std::thread copier;
  if (copy.in_fd >= 0 && copy.out_fd >= 0) {
    try {
      copier = std::thread([&copy] { copy.run(); });
    } catch (const std::system_error&) {
      copy.run();
    }
  }
  const auto tables_written = [&] {
    errno = 0;
    return std::fseek(out, static_cast<long>(kHeaderSize), SEEK_SET) == 0 &&
           write_nodes(trie, out, mode, static_cast<std::uint32_t>(base)) &&
           write_offsets(out, static_cast<std::uint32_t>(base)) && std::fflush(out) == 0;
  }();
  const int tables_errno = errno;
  if (copier.joinable()) copier.join();
  if (!tables_written) {
    errno = tables_errno;
    return Status::error(write_error(out_name));
  }
  if (start_writeback_) start_writeback(copy.out_fd, 0, base);

  CopyResult result = copy.result;
  errno = copy.error_number;
  if (result == CopyResult::not_done) {
    errno = 0;
    result = std::fseek(out, static_cast<long>(base), SEEK_SET) == 0 ? copy_records_by_stream(out)
                                                                     : CopyResult::write_error;
  }
  switch (result) {
    case CopyResult::read_error:
      return Status::error(system_error_message("cannot read", staging_name_, errno ? errno : EIO));
    case CopyResult::write_error:
      return Status::error(write_error(out_name));
    case CopyResult::not_done:
    case CopyResult::copied:
      break;
  }
  // Leave the stream where the record area ends.
  errno = 0;
  if (std::fseek(out, static_cast<long>(file_size), SEEK_SET) != 0) {
    return Status::error(write_error(out_name));
  }
  return {};
}

bool IndexWriter::write_nodes(KeyTrie& trie, std::FILE* out, std::uint32_t mode,
                              std::uint32_t base) {
  auto& nodes = trie.nodes();
  constexpr std::size_t kBatch = 4096;  // nodes encoded per write
  std::vector<unsigned char> buffer(kNodeSize * kBatch);
  for (std::size_t first = 0; first < nodes.size(); first += kBatch) {
    const std::size_t count = std::min(kBatch, nodes.size() - first);
    unsigned char* p = buffer.data();
    for (std::size_t n = first; n < first + count; ++n) {
      for (const Slot s : nodes[n].slots) {
        std::uint32_t value = 0;
        if (s != 0 && !slot_holds_entry(s)) {
          value = link_value(slot_index(s));
        } else if (s != 0) {
          const std::uint32_t record = slot_index(s);
          value = leaf_value(mode == kModeOffsets ? offsets_[record] + base : record);
        }
        put_le24(p, value);
        p += kSlotSize;
      }
    }
    // Links point only to higher node numbers, so a block whose nodes are
    // all written is no longer needed.
    const std::size_t done = first + count;
    for (std::size_t b = first / nodes.block_size(); b < done / nodes.block_size(); ++b) {
      nodes.release_block(b);
    }
    if (fwrite_unlocked(buffer.data(), 1, kNodeSize * count, out) != kNodeSize * count) return false;
  }
  return true;
}

bool IndexWriter::write_offsets(std::FILE* out, std::uint32_t base) {
  constexpr std::size_t kBatch = 16384;
  unsigned char buffer[4 * kBatch];
  for (std::size_t first = 0; first < offsets_.size(); first += kBatch) {
    const std::size_t count = std::min(kBatch, offsets_.size() - first);
    for (std::size_t i = 0; i < count; ++i) put_le32(buffer + 4 * i, offsets_[first + i] + base);
    if (fwrite_unlocked(buffer, 1, 4 * count, out) != 4 * count) return false;
  }
  return true;
}

// The record area is a copy of the staging file. Where both are plain files
// the kernel copies it (copy_file_range: no round trip through this process),
// and the written part of the output is handed to the disk as the copy goes
// on (unless turned off), so the final fsync finds little left to do.
// Elsewhere (not_done) the streams copy.
void IndexWriter::RecordCopy::run() {
  constexpr std::size_t kChunk = std::size_t{8} << 20;
  loff_t in_offset = 0;
  loff_t out_offset = static_cast<loff_t>(out_start);
  std::uint64_t left = length;
  while (left > 0) {
    const ssize_t n = ::copy_file_range(in_fd, &in_offset, out_fd, &out_offset,
                                        static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk)), 0);
    if (n < 0 && in_offset == 0 &&
        (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP ||
         errno == EBADF || errno == ETXTBSY)) {
      result = CopyResult::not_done;  // nothing copied yet: the caller copies by hand
      return;
    }
    if (n < 0) {
      error_number = errno;
      result = errno == EIO ? CopyResult::read_error : CopyResult::write_error;
      return;
    }
    if (n == 0) {
      error_number = EIO;  // the staging file is shorter than what was staged
      result = CopyResult::read_error;
      return;
    }
    if (writeback) {
      start_writeback(out_fd, static_cast<std::uint64_t>(out_offset - n), static_cast<std::uint64_t>(n));
    }
    left -= static_cast<std::uint64_t>(n);
  }
  result = CopyResult::copied;
}

IndexWriter::CopyResult IndexWriter::copy_records_by_stream(std::FILE* out) {
  std::rewind(staging_);
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const std::size_t got = fread_unlocked(buffer.data(), 1, buffer.size(), staging_);
    if (got > 0 && fwrite_unlocked(buffer.data(), 1, got, out) != got) return CopyResult::write_error;
    if (got < buffer.size()) return std::ferror(staging_) ? CopyResult::read_error : CopyResult::copied;
  }
}

}  // namespace xv::keyindex
