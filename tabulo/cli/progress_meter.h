// The progress shown on a terminal while a large table is read.
#pragma once

#include <cstddef>
#include <cstdio>

namespace xv::tabulo {

class ProgressMeter {
 public:
  // Tables with fewer rows finish too fast for a meter to help.
  static constexpr std::size_t kLargeTable = 20000;

  // Draws on `out` only when `enabled` (stderr is a terminal).
  ProgressMeter(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {}
  ~ProgressMeter() { finish(); }
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  // Redraws the line when the whole percentage changes.
  void update(std::size_t done, std::size_t total);
  // Ends the line, if one was drawn.
  void finish();

 private:
  std::FILE* out_;
  bool enabled_;
  bool drawn_ = false;
  int last_percent_ = -1;
};

}  // namespace xv::tabulo
