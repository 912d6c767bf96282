// The words linepack uses on stderr for warnings and errors of a packing run.
// Warnings take the form "<input>:<line>: warning: ..."; at most
// `per_kind` of each kind are shown, the rest are counted in a summary, so a
// file with a fault on every line does not flood the terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "linepack/line_packer.h"

namespace xv::linepack {

std::string describe_warning(const std::string& input, const PackWarning& warning);

// The error message for a failed run (status other than ok); `input` names
// the input in the messages about its lines (a read or write error names
// its file itself).
std::string describe_error(const std::string& input, const PackResult& result);

// The note about characters written as '?', or nothing when there were none.
std::optional<std::string> describe_substitutions(const PackResult& result);

class WarningLimiter {
 public:
  explicit WarningLimiter(std::string input, std::size_t per_kind = 10)
      : input_(std::move(input)), per_kind_(per_kind) {}

  // The message to show for `warning`, or nothing once its kind has been
  // shown `per_kind` times.
  std::optional<std::string> take(const PackWarning& warning);

  // One line per kind with warnings that were not shown.
  std::vector<std::string> summary() const;

 private:
  static constexpr std::size_t kKinds = 6;
  std::string input_;
  std::size_t per_kind_;
  std::array<std::uint64_t, kKinds> counts_{};
};

}  // namespace xv::linepack
