// The console text of a conversion, from its built trie: after each record
// "%d %d\r" (the record number and the number of trie nodes so far), and
// before it "Add next collision level <title>" when its entry opened a
// further level of a collision chain.
#pragma once

#include <cstdio>
#include <string_view>

#include "keyindex/sorted_trie.h"

namespace xv::keyindex {

// Prints "Add next collision level <word>" and a line feed to `console`:
// the folded title's Windows-1250 bytes, or with `utf8` that title in UTF-8.
void announce_collision_level(std::FILE* console, std::string_view word, bool utf8);

// The whole console text of the records of `trie` (built), to `console`;
// titles in UTF-8 with `utf8` (announce_collision_level()).
void print_console_text(std::FILE* console, bool utf8, const SortedTrie& trie);

}  // namespace xv::keyindex
