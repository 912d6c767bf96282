// The facts `xv2tool info` shows about a key index file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "key_index_reader.h"

namespace xv::xv2tool {

struct IndexInfo {
  Header header;
  std::uint64_t file_size = 0;
  std::uint32_t nodes = 0;
  std::uint64_t leaves = 0;
  std::uint64_t without_key_digits = 0;  // records no key sequence can reach
  std::uint64_t not_in_trie = 0;         // records with key digits but no leaf: dropped duplicates
  std::uint64_t longest_chain = 0;       // entries of the longest collision chain (0: none)
};

IndexInfo gather_info(const KeyIndexReader& reader);

// The facts as aligned "name: value" lines; the label in the character set
// `codeset` (terminal_text.h).
std::string format_info(const IndexInfo& info, std::string_view codeset = "UTF-8");

}  // namespace xv::xv2tool
