// Finding a word in the entries' texts (and titles): every record whose
// text holds it, in record order. Letters match whatever their case, and
// á é í ú match their plain letters, as the phone's folding has them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "format/key_index_view.h"

namespace xv::xv2view {

struct TextMatches {
  std::vector<std::uint32_t> records;  // the first `limit` records found
  std::uint64_t total = 0;             // every record found
};

// Looks for `utf8_word` in every record's text; a word that Windows-1250
// cannot write finds nothing (the Status says which character).
Status find_in_texts(const format::KeyIndexView& view, std::string_view utf8_word,
                     std::size_t limit, TextMatches& matches);

}  // namespace xv::xv2view
