#include "sources/word_sort_marks.h"

namespace xv::sources {

namespace {

// The marks' kinds in the order they sort at the same position; 0 for any
// other character.
unsigned mark_kind(char16_t c) {
  switch (c) {
    case u'\'':
      return 1;
    case u'-':
      return 2;
    case u'\u00AD':
      return 3;
    default:
      return 0;
  }
}

bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Positions beyond this (titles of a gigabyte) share the last entry value.
constexpr std::size_t kLastPosition = (std::size_t{1} << 30) - 1;

}  // namespace

std::size_t remove_word_sort_marks(char16_t* title, std::size_t length, std::string& marks) {
  while (length > 0 && title[length - 1] == u' ') --length;
  std::size_t kept = 0;
  std::size_t characters = 0;  // characters kept so far (a surrogate pair is one)
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t c = title[i];
    if (const unsigned kind = mark_kind(c)) {
      const std::size_t position = characters < kLastPosition ? characters : kLastPosition;
      const std::size_t entry = position * 4 + kind;
      for (int shift = 24; shift >= 0; shift -= 8) {
        marks.push_back(static_cast<char>((entry >> shift) & 0xFF));
      }
      continue;
    }
    if (!is_low_surrogate(c)) ++characters;
    title[kept++] = c;
  }
  return kept;
}

}  // namespace xv::sources
