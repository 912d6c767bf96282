#include "xv2tool/info.h"

#include <algorithm>

#include "xv2tool/terminal_text.h"

namespace xv::xv2tool {

IndexInfo gather_info(const format::KeyIndexView& view) {
  return {view.header(), view.file_size(), format::gather_statistics(view)};
}

std::string format_info(const IndexInfo& info, std::string_view codeset) {
  const format::KeyIndexHeader& h = info.header;
  const format::KeyIndexStatistics& stats = info.stats;
  const std::string label = text_for_terminal(h.label, codeset);
  const char* mode = h.index_mode == 1   ? " (leaf values are record offsets)"
                     : h.index_mode == 2 ? " (leaf values are record numbers)"
                                         : " (unknown)";
  const std::pair<const char*, std::string> rows[] = {
      {"label", label},
      {"contact link", h.contact},
      {"records", std::to_string(h.record_count)},
      {"index mode", std::to_string(h.index_mode) + mode},
      {"node table offset", std::to_string(h.node_table_offset)},
      {"offset table offset", std::to_string(h.offset_table_offset)},
      {"record area offset", std::to_string(h.record_area_offset)},
      {"file size", std::to_string(info.file_size)},
      {"nodes", std::to_string(stats.nodes)},
      {"leaves", std::to_string(stats.leaves)},
      {"records without key digits", std::to_string(stats.without_key_digits)},
      {"records not in the trie", std::to_string(stats.not_in_trie) + " (dropped duplicates)"},
      {"longest collision chain", std::to_string(stats.longest_chain)},
  };
  std::string out;
  for (const auto& [name, value] : rows) {
    std::string line = std::string(name) + ":";
    line.resize(std::max<std::size_t>(line.size() + 1, 29), ' ');
    out += line + value + "\n";
  }
  return out;
}

}  // namespace xv::xv2tool
