// The slots of the key trie's nodes.
#pragma once

#include <cstdint>

namespace xv::keyindex {

// A slot is a 32-bit tagged index: 0 empty, 2n a link to node n (n > 0:
// nothing links to the root), 2r + 1 the entry of record r.
using Slot = std::uint32_t;

inline constexpr bool slot_holds_entry(Slot s) { return (s & 1) != 0; }
inline constexpr std::uint32_t slot_index(Slot s) { return s >> 1; }
inline constexpr Slot node_slot(std::uint32_t node) { return node << 1; }
inline constexpr Slot entry_slot(std::uint32_t record) { return (record << 1) | 1; }

}  // namespace xv::keyindex
