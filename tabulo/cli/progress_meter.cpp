/*
 * Rewrites one progress line in place with a carriage return when the whole percentage changes,
 * and finish() ends that line with a newline.
 */
#include "tabulo/cli/progress_meter.h"

#include <algorithm>

namespace xv::tabulo {

void ProgressMeter::update(std::size_t done, std::size_t total) {
  if (!enabled_ || total < kLargeTable) return;
  // Here total is at least kLargeTable, so it is never zero. Clamping done keeps the percentage at
  // 100 or below.
  const int percent = static_cast<int>(std::min<std::size_t>(done, total) * 100 / total);
  if (percent == last_percent_) return;
  last_percent_ = percent;
  std::fprintf(out_, "\rReading rows: %zu of %zu (%d%%)", done, total, percent);
  std::fflush(out_);
  drawn_ = true;
}

void ProgressMeter::finish() {
  if (!drawn_) return;
  std::fputc('\n', out_);
  std::fflush(out_);
  drawn_ = false;
}

}  // namespace xv::tabulo
