// The progress text keyindex prints after every record: "%d %d\r", the
// record number and the number of trie nodes, with no line feed.
//
// Into a file or a pipe the text goes through the stream's buffer as it is.
// On a terminal the stream is flushed a few times a second as well, so that
// the counter moves visibly instead of in bursts of a full buffer; the bytes
// are the same either way.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/platform/file_info.h"

namespace xv::keyindex {

// "%d %d\r" with the record number and the node count after every record.
// The record number goes up by one each time, so its digits are kept as text
// and counted up in place; the node count's digits are remade only when it
// changes.
class ProgressLine {
 public:
  // Flushes every `flush_interval` (zero: never), checking the clock every
  // kClockEvery lines, and after the first line.
  ProgressLine(std::FILE* console, std::chrono::nanoseconds flush_interval)
      : console_(console), flush_interval_(flush_interval) {}
  // Flushes a few times a second when `console` is a terminal.
  explicit ProgressLine(std::FILE* console)
      : ProgressLine(console, platform::is_terminal(console) ? kTerminalInterval
                                                             : std::chrono::nanoseconds::zero()) {}

  static constexpr std::chrono::milliseconds kTerminalInterval{100};
  static constexpr std::uint32_t kClockEvery = 64;

  void print(std::uint32_t record, std::size_t nodes) {
    if (record != next_record_) set_number(record_, record_start_, record);
    if (nodes != nodes_shown_) {
      nodes_shown_ = nodes;
      set_number(nodes_, nodes_start_, nodes);
    }
    next_record_ = std::uint64_t{record} + 1;
    char line[2 * kDigits + 2];
    const std::size_t record_digits = kDigits - record_start_;
    const std::size_t node_digits = kDigits - nodes_start_;
    std::memcpy(line, record_ + record_start_, record_digits);
    line[record_digits] = ' ';
    std::memcpy(line + record_digits + 1, nodes_ + nodes_start_, node_digits);
    line[record_digits + 1 + node_digits] = '\r';
    fwrite_unlocked(line, 1, record_digits + node_digits + 2, console_);
    increment_record();
    if (flush_interval_.count() != 0 && --until_clock_ == 0) flush_if_due();
  }

 private:
  static constexpr std::size_t kDigits = 20;

  void flush_if_due() {
    until_clock_ = kClockEvery;
    const auto now = std::chrono::steady_clock::now();
    if (flushed_ && now - last_flush_ < flush_interval_) return;
    std::fflush(console_);
    flushed_ = true;
    last_flush_ = now;
  }

  static void set_number(char* digits, std::size_t& start, std::uint64_t value) {
    start = kDigits;
    do digits[--start] = static_cast<char>('0' + value % 10);
    while (value /= 10);
  }

  // record_ becomes the text of the next record number.
  void increment_record() {
    std::size_t i = kDigits;
    while (i > record_start_ && record_[i - 1] == '9') record_[--i] = '0';
    if (i > record_start_) {
      ++record_[i - 1];
    } else {
      record_[--record_start_] = '1';
    }
  }

  std::FILE* console_;
  char record_[kDigits] = {};
  std::size_t record_start_ = kDigits;
  // The number record_ holds, or none; 64 bits, so that after the largest
  // record number it holds none of them.
  std::uint64_t next_record_ = UINT64_MAX;
  char nodes_[kDigits] = {};
  std::size_t nodes_start_ = kDigits;
  std::size_t nodes_shown_ = static_cast<std::size_t>(-1);
  std::chrono::nanoseconds flush_interval_;
  std::uint32_t until_clock_ = 1;  // lines until the clock is read again
  bool flushed_ = false;
  std::chrono::steady_clock::time_point last_flush_{};
};

}  // namespace xv::keyindex
