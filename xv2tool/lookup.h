// Finding entries by their key digits, the way the phone does.
//
// Exact search follows the digits from the root, one slot per digit, then
// slot 0 of the node reached; a leaf met on the way is the one candidate and
// counts only if its own digit string matches. The entries come in the
// order the phone lists them: a single leaf, or the collision chain slot by
// slot (which is record order).
//
// Prefix search lists every entry whose digit string begins with the digits,
// depth-first in slot order: at each trie node first its slot 0 (the entries
// whose digits end there, in chain order), then slots 1 to 8. So the entries
// come sorted by digit string, the shorter before the longer, and entries
// with the same digit string in record order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "key_index_reader.h"
#include "problem.h"

namespace xv::xv2tool {

struct LookupResult {
  std::vector<IndexRecord> entries;
  // Damage met on the way (a link that is not followable, a leaf naming no
  // record); the search goes on where it can.
  std::vector<Problem> damage;
};

// `digits` are key digits 1..8 (not the phone keys '2'..'9').
LookupResult find_exact(const KeyIndexReader& reader, std::string_view digits);
LookupResult find_prefix(const KeyIndexReader& reader, std::string_view digits);

// The digit string of a record's title (folded first); empty optional when
// the title has no key digits.
std::optional<std::string> title_digits(std::string_view title);

}  // namespace xv::xv2tool
