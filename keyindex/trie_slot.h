// The slots of the key trie's nodes, and the folded titles that fill them
// with the key digits a trie build reads most.
#pragma once

#include <cstdint>
#include <string_view>

#include "format/folding.h"

namespace xv::keyindex {

// A slot is a 32-bit tagged index: 0 empty, 2n a link to node n (n > 0:
// nothing links to the root), 2r + 1 the entry of record r.
using Slot = std::uint32_t;

inline constexpr bool slot_holds_entry(Slot s) { return (s & 1) != 0; }
inline constexpr std::uint32_t slot_index(Slot s) { return s >> 1; }
inline constexpr Slot node_slot(std::uint32_t node) { return node << 1; }
inline constexpr Slot entry_slot(std::uint32_t record) { return (record << 1) | 1; }

// A folded title with the digits a trie walk reads most: the first
// kHeadDigits key digits, 4 bits each from the low end, 0 where the title
// ends; kNoKeyDigits when a byte of the title stands in no key group. Made
// once per title, possibly on another thread than the one that inserts it.
struct KeyedWord {
  static constexpr std::size_t kHeadDigits = 16;
  static constexpr std::uint64_t kNoKeyDigits = ~std::uint64_t{0};

  std::string_view word;
  std::uint64_t head = 0;

  static KeyedWord of(std::string_view word) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
      const std::uint64_t d = format::KEY_DIGIT[static_cast<unsigned char>(word[i])];
      if (d == 0) return {word, kNoKeyDigits};
      if (i < kHeadDigits) head |= d << (4 * i);
    }
    return {word, head};
  }

  bool has_key_digits() const { return head != kNoKeyDigits; }
  // The key digit at position p, 0 where the word ends (digit_at()).
  std::uint8_t digit(std::size_t p) const {
    return p < kHeadDigits ? static_cast<std::uint8_t>((head >> (4 * p)) & 15)
                           : format::digit_at(word, p);
  }
};

}  // namespace xv::keyindex
