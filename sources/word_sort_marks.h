// The three marks that the Access database engine's word sort leaves out of
// the first comparison of two titles: the hyphen (U+002D), the apostrophe
// (U+0027) and the soft hyphen (U+00AD).
//
// "co-op" sorts next to "coop", "can't" next to "cant". Titles that compare
// equal without their marks are ordered by the marks themselves, in order of
// appearance: each by its position (the number of other characters before
// it), an earlier position first, and at the same position apostrophe before
// hyphen before soft hyphen; a title whose marks run out first comes first.
#pragma once

#include <cstddef>
#include <string>

namespace xv::sources {

// Prepares the UTF-16 title in `title[0, length)` for the word sort: drops
// its trailing spaces, then removes its marks, in place. Returns the length
// that is left, the text to collate.
//
// Appends to `marks` one 4-byte big-endian entry per mark removed, in order:
// its position times 4 plus its kind (1 apostrophe, 2 hyphen, 3 soft hyphen).
// Compared as unsigned bytes, the entries of two titles order them as the
// rule above says (a shorter list that is a prefix of another comes first).
std::size_t remove_word_sort_marks(char16_t* title, std::size_t length, std::string& marks);

}  // namespace xv::sources
