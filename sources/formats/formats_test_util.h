// What the tests of the dictionary readers share: the fixtures' folder and
// the entries of a reader as (headword, definition) pairs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/status.h"
#include "sources/formats/entry.h"

namespace xv::sources::testing {

inline std::string fixture(const std::string& name) {
  // (append, not +: GCC 12 reports a false -Warray-bounds for
  // std::string(...) + "..." + name where the first string is short)
  return std::string(XV_SOURCE_DIR).append("/sources/formats/testdata/").append(name);
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// Runs `reader` (read_dictd, read_stardict) on `path`, collecting its entries.
template <typename Reader>
Status read_entries(Reader reader, const std::string& path, Entries& entries, DictInfo* info) {
  return reader(
      path,
      [&](Entry&& e) {
        entries.emplace_back(std::move(e.headword), std::move(e.definition));
        return Status();
      },
      info);
}

}  // namespace xv::sources::testing
