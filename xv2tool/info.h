// The facts `xv2tool info` shows about a key index file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "format/key_index_stats.h"
#include "format/key_index_view.h"

namespace xv::xv2tool {

struct IndexInfo {
  format::KeyIndexHeader header;
  std::uint64_t file_size = 0;
  format::KeyIndexStatistics stats;
};

IndexInfo gather_info(const format::KeyIndexView& view);

// The facts as aligned "name: value" lines; the label in the character set
// `codeset` (terminal_text.h).
std::string format_info(const IndexInfo& info, std::string_view codeset = "UTF-8");

}  // namespace xv::xv2tool
