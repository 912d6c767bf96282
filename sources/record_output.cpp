/*
 * Packs each record as a 4-byte little-endian title length, the title, a 4-byte text length and
 * the text, into blocks of about kBlockSize. A filled block goes through ring_ to a thread running
 * run(), which appends it to the file and starts the disk write of each whole page reached. When
 * no thread could be started, the caller writes its one block, own_, itself. add() fills current_,
 * submit() hands the block on and takes the next, and finish() flushes the rest and joins the
 * thread. After a failed write current_ is left null, so each later add() returns false and
 * status_ holds the failure.
 */
#include "sources/record_output.h"

#include <algorithm>
#include <cstring>

#include "common/platform/thread.h"
#include "common/platform/writeback.h"

namespace xv::sources {

namespace {

constexpr std::uint64_t kPage = 4096;

// Writes the low byte first whatever the host's byte order, keeping only the low 32 bits: 0x0102
// becomes the bytes 02 01 00 00.
char* put_le32(char* p, std::size_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                  static_cast<unsigned char>(v >> 16),
                                  static_cast<unsigned char>(v >> 24)};
  std::memcpy(p, bytes, 4);
  return p + 4;
}

}  // namespace

RecordOutput::RecordOutput(platform::DescriptorFile& out)
    : out_(out), start_writeback_(out.kind() == platform::DescriptorFile::Kind::regular) {
  thread_ = platform::start_thread("export-write", [this] { run(); });
  // Without a joinable thread the caller fills own_ and writes it from submit(); with one, blocks
  // come from the ring.
  current_ = thread_.joinable() ? ring_.acquire() : &own_;
}

RecordOutput::~RecordOutput() { ring_.stop(); }

bool RecordOutput::add(std::string_view title, std::string_view text) {
  if (current_ == nullptr) return false;
  // The 8 bytes are the two length prefixes: title "ab" and text "xyz" take 8 + 2 + 3 = 13 bytes.
  const std::size_t n = 8 + title.size() + text.size();
  // A block is handed on only when it already holds something, so a record longer than kBlockSize
  // goes alone into an empty block, which grows to fit it.
  if (current_->size + n > kBlockSize && current_->size > 0 && !submit()) return false;
  Block& block = *current_;
  if (block.bytes.size() < block.size + n) block.bytes.resize(std::max(kBlockSize, block.size + n));
  char* p = put_le32(block.bytes.data() + block.size, title.size());
  if (!title.empty()) std::memcpy(p, title.data(), title.size());
  p = put_le32(p + title.size(), text.size());
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
  block.size += n;
  return true;
}

bool RecordOutput::submit() {
  if (!thread_.joinable()) {
    status_ = write_out(own_);
    own_.size = 0;
    if (!status_) current_ = nullptr;
    return status_.ok();
  }
  ring_.publish();
  current_ = ring_.acquire();  // nullptr once the thread has stopped on a failed write
  // A block back from the ring still carries the size it was written with, so it is emptied before
  // it is filled again.
  if (current_ != nullptr) current_->size = 0;
  return current_ != nullptr;
}

bool RecordOutput::finish() {
  if (thread_.joinable()) {
    if (current_ != nullptr && current_->size > 0) ring_.publish();
    ring_.finish();
    // Once join() returns, run() has ended, and status_ holds any failure the thread recorded.
    thread_.join();
  } else if (current_ != nullptr && current_->size > 0) {
    status_ = write_out(own_);
  }
  current_ = nullptr;
  return status_.ok();
}

void RecordOutput::run() {
  // Each block written is given back for refilling; a failed write records the status and stops
  // the ring, so that the caller's next acquire ends the adding.
  while (Block* const block = ring_.take()) {
    if (Status written = write_out(*block); !written) {
      status_ = std::move(written);
      ring_.stop();
      return;
    }
    ring_.give_back();
  }
}

Status RecordOutput::write_out(const Block& block) {
  if (Status written = out_.append(block.bytes.data(), block.size); !written) return written;
  position_ += block.size;
  if (start_writeback_) {
    // Whole pages only: the last, partly written one is written again later.
    const std::uint64_t whole = position_ / kPage * kPage;
    if (whole > started_) {
      start_writeback(out_.descriptor(), started_, whole - started_);
      started_ = whole;
    }
  }
  return {};
}

}  // namespace xv::sources
