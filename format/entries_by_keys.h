// The entries the trie lists for a digit string, looked up once per digit
// string and kept for the questions asked about records the trie left out:
// how many entries with that digit string came before a record, and which
// of them has the same folded title. Linear in the length of the lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "format/key_index_view.h"

namespace xv::format {

class EntriesByKeys {
 public:
  explicit EntriesByKeys(const KeyIndexView& view) : view_(view) {}

  // The number of entries listed for `digits` whose record number is below `record`.
  std::size_t earlier(const std::string& digits, std::uint32_t record);

  // The lowest record number below `record` among the entries listed for
  // `digits` whose folded title is `title`.
  std::optional<std::uint32_t> earlier_with_title(const std::string& digits,
                                                  const std::string& title, std::uint32_t record);

 private:
  struct List {
    std::vector<std::uint32_t> records;  // record numbers, ascending
    std::unordered_map<std::string, std::uint32_t> first_with_title;
  };
  const List& list(const std::string& digits);

  const KeyIndexView& view_;
  std::unordered_map<std::string, List> lists_;
};

}  // namespace xv::format
