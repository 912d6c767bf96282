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
#include <string_view>
#include <vector>

#include "common/status.h"
#include "linepack/line_packer.h"

namespace xv::linepack {

std::string describe_warning(const std::string& input, const PackWarning& warning);

// The failures for lines that cannot be packed (kind bad_input), naming
// `input` and the line: "<input>:<line>[:<column>]: error: ...".
Status malformed_utf8_error(const std::string& input, std::uint64_t line, std::uint64_t column);
Status line_too_long_error(const std::string& input, std::uint64_t line);
Status line_over_limit_error(const std::string& input, std::uint64_t line, std::size_t limit);
// For an input that starts with the UTF-16 byte order mark `bom`.
Status utf16_error(const std::string& input, std::string_view bom);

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
  static constexpr std::size_t kKinds = 7;
  std::string input_;
  std::size_t per_kind_;
  std::array<std::uint64_t, kKinds> counts_{};
};

}  // namespace xv::linepack
