// The packed dictionary an export should write for (title, text) rows given
// in UTF-8: each converted to Windows-1250 and packed in turn.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/cp1250.h"
#include "format/packed_record.h"

namespace xv::sources {

using Rows = std::vector<std::pair<std::string, std::string>>;

inline std::string packed_rows(const Rows& rows) {
  std::string out;
  for (const auto& [title, text] : rows) {
    std::string t, x;
    utf8_to_cp1250(title, t);
    utf8_to_cp1250(text, x);
    encode_packed_record(out, t, x);
  }
  return out;
}

}  // namespace xv::sources
