#include "info.h"

#include <algorithm>
#include <vector>

#include "lookup.h"
#include "terminal_text.h"
#include "trie_shape.h"

namespace xv::xv2tool {

IndexInfo gather_info(const KeyIndexReader& reader) {
  IndexInfo info;
  info.header = reader.header();
  info.file_size = reader.file_size();
  info.nodes = reader.node_count();
  const std::uint32_t records = reader.offset_entries();

  std::vector<bool> in_leaf(records, false);
  for (std::uint32_t n = 0; n < info.nodes; ++n) {
    for (unsigned s = 0; s < 9; ++s) {
      const auto slot = reader.slot(n, s);
      if (!slot || slot->kind != SlotKind::leaf) continue;
      ++info.leaves;
      const auto record = reader.leaf_record(slot->payload);
      if (record && record->record_number < records) in_leaf[record->record_number] = true;
    }
  }
  for (std::uint32_t r = 0; r < records; ++r) {
    const auto record = reader.record(r);
    if (!record) continue;
    if (!title_digits(record->title)) {
      ++info.without_key_digits;
    } else if (!in_leaf[r]) {
      ++info.not_in_trie;
    }
  }

  const TrieShape shape = map_trie(reader);
  for (std::uint32_t n = 0; n < info.nodes; ++n) {
    if (!shape.is_chain_head(n)) continue;
    std::uint64_t entries = 0;
    for (const std::uint32_t level : shape.chain(reader, n)) {
      for (unsigned s = 0; s < 9; ++s) {
        const auto slot = reader.slot(level, s);
        if (slot && slot->kind == SlotKind::leaf) ++entries;
      }
    }
    info.longest_chain = std::max(info.longest_chain, entries);
  }
  return info;
}

std::string format_info(const IndexInfo& info, std::string_view codeset) {
  const Header& h = info.header;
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
      {"nodes", std::to_string(info.nodes)},
      {"leaves", std::to_string(info.leaves)},
      {"records without key digits", std::to_string(info.without_key_digits)},
      {"records not in the trie", std::to_string(info.not_in_trie) + " (dropped duplicates)"},
      {"longest collision chain", std::to_string(info.longest_chain)},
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
