#include "linepack/line_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "linepack/diagnostics.h"
#include "linepack/utf8_scan.h"

namespace xv::linepack {
namespace {

static_assert(kLinePadding >= kScanChunk, "a block's last chunk is scanned whole");

// The block size in use: at least a byte, and small enough for the offsets
// of a block's index.
std::size_t usable_block_size(std::size_t block_size) {
  return std::clamp<std::size_t>(block_size, 1, BlockIndex::kNulMark / 2);
}

// Room in front of each block for the bytes carried over from the one
// before: the end of a line, and the held line. Longer ones go the slow way
// (spill_). Never more than a block, so that small blocks (in tests) take
// the slow way often.
std::size_t headroom_for(std::size_t block_size) {
  constexpr std::size_t kMostHeadroom = std::size_t{64} << 10;
  const std::size_t rounded = (block_size + kScanChunk - 1) / kScanChunk * kScanChunk;
  return std::min(rounded, kMostHeadroom);
}

}  // namespace

LineReader::LineReader(std::FILE* in, std::string name, std::size_t block_size,
                       std::size_t line_limit)
    : read_(static_cast<std::uint64_t>(std::max<off_t>(0, ::ftello(in)))),
      blocks_(in, std::move(name), usable_block_size(block_size),
              headroom_for(usable_block_size(block_size)), kLinePadding),
      line_limit_(line_limit),
      measure_every_line_(line_limit < usable_block_size(block_size)) {}

bool LineReader::fill() {
  if (long_line_next_) {
    too_long_ = true;
    at_end_ = true;
  }
  if (at_end_) return false;
  // What is left of the block is the start of a line without its end.
  if (end_ - begin_ > line_limit_) {
    too_long_ = true;
    at_end_ = true;
    return false;
  }
  BlockReader::Block& block = blocks_.next();
  if (!block.error.ok()) {
    status_ = block.error;
    at_end_ = true;
    return false;
  }
  at_end_ = block.last;
  const std::size_t size = block.index.size;  // up to a 0x1A
  if (block.index.end_of_text) {
    end_mark_.line = number_ + block.index.count + 1;
    end_mark_.offset = read_ + size;
    end_mark_.rest_of_block.add(block.buffer.data() + blocks_.headroom() + size + 1,
                                block.size - size - 1);
  }
  read_ += block.size;

  // The bytes still needed: the line begun, and the one held.
  const std::size_t keep = hold_previous_ ? previous_ : begin_;
  const std::size_t carried = end_ - keep;
  std::size_t front = 0;  // where they go
  if (carried <= blocks_.headroom()) {
    // In front of the block's bytes.
    char* const fresh = block.buffer.data();
    front = blocks_.headroom() - carried;
    if (carried > 0) std::memcpy(fresh + front, data_ + keep, carried);
    data_ = fresh;
  } else {
    // Joined with the block's bytes in spill_ (where they may be already).
    const bool from_spill = data_ == spill_.data();
    spill_.resize(carried + size + kLinePadding);
    const char* const carried_bytes = (from_spill ? spill_.data() : data_) + keep;
    std::memmove(spill_.data(), carried_bytes, carried);
    std::memcpy(spill_.data() + carried, block.buffer.data() + blocks_.headroom(), size);
    data_ = spill_.data();
  }
  // The block before is done with: its bytes are copied, its table used up.
  if (holding_block_) blocks_.release();
  holding_block_ = true;

  const auto moved = [&](std::size_t at) { return at < keep ? front : at - keep + front; };
  previous_ = moved(previous_);
  held_ = moved(held_);
  begin_ = moved(begin_);
  base_ = front + carried;
  end_ = base_ + size;

  ends_ = block.index.ends.data();
  end_count_ = block.index.count;
  next_end_ = 0;
  stop_at_long_line();
  if (end_count_ > 0) watch_lines(base_ + (ends_[end_count_ - 1] & ~BlockIndex::kNulMark));
  nul_carried_ = nul_in_line_;
  nul_in_line_ = block.index.count > 0 ? block.index.nul_after_last_end
                                       : nul_in_line_ || block.index.nul_after_last_end;
  return size > 0;
}

// A line is over the limit when its bytes before the LF (a CR counted) are
// more than line_limit_. A line that lies inside one block is shorter than
// the block, so with the limit at least the block size (the program's
// case) only the block's first line, which holds the bytes carried over,
// can be over it; with a smaller limit every line is measured.
void LineReader::stop_at_long_line() {
  const std::size_t lines = measure_every_line_ ? end_count_ : std::min<std::size_t>(end_count_, 1);
  std::size_t start = begin_;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t stop = base_ + (ends_[i] & ~BlockIndex::kNulMark);
    if (stop - start > line_limit_) {
      end_count_ = i;
      long_line_next_ = true;
      return;
    }
    start = stop + 1;
  }
}

void LineReader::watch_lines_slowly(std::size_t stop) {
  const std::string_view lines(data_ + begin_, stop - begin_);
  if (utf8_ == Utf8Watch::ascii) {
    const std::size_t at = ascii_prefix(lines);
    if (at < lines.size()) found_beyond_ascii(begin_ + at, stop);
  } else if (!is_utf8_text(lines)) {
    utf8_ = Utf8Watch::not_utf8;
  }
}

// The lines before the one holding data_[at] are ASCII: the lines from that
// one on decide whether the input may be UTF-8, and that one is the line to
// name when it is.
void LineReader::found_beyond_ascii(std::size_t at, std::size_t stop) {
  std::size_t start = begin_;
  std::uint64_t number = number_ + 1;
  std::size_t entry = next_end_;
  for (; entry < end_count_; ++entry, ++number) {
    const std::size_t end = base_ + (ends_[entry] & ~BlockIndex::kNulMark);
    if (end > at) break;
    start = end + 1;
  }
  if (!is_utf8_text(std::string_view(data_ + start, stop - start))) {
    utf8_ = Utf8Watch::not_utf8;
    return;
  }
  // The line's bytes as handed out: without a CR before its LF.
  std::size_t end = stop;
  if (entry < end_count_) {
    end = base_ + (ends_[entry] & ~BlockIndex::kNulMark);
    if (end > start && data_[end - 1] == '\r') --end;
  }
  utf8_ = Utf8Watch::utf8;
  utf8_first_line_ = number;
  utf8_first_bytes_.assign(data_ + start, std::min(end - start, utf8_shown_));
}

bool LineReader::stop_at_line_over_limit() {
  status_ = line_over_limit_error(blocks_.name(), next_line_number(), line_limit_);
  return false;
}

bool LineReader::read(Line& line) {
  for (;;) {
    if (next_end_ < end_count_) {
      take_indexed(line);
      return true;
    }
    if (!fill()) {
      if (too_long_) return stop_at_line_over_limit();
      if (!status_.ok() || begin_ == end_) return false;
      if (end_ - begin_ > line_limit_) return stop_at_line_over_limit();  // the last line, no LF
      watch_lines(end_);
      take(line, end_, false, nul_in_line_);
      nul_in_line_ = false;
      return true;
    }
  }
}

bool LineReader::read_holding(Line& line, Line& held) {
  hold_previous_ = true;
  held_ = previous_;
  const bool status = read(line);
  hold_previous_ = false;
  held.bytes = std::string_view(data_ + held_, held.bytes.size());
  return status;
}

}  // namespace xv::linepack
