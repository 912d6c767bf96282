// The kind of every node of a node table, worked out from the links.
//
// The node table does not mark its nodes: a node is a trie node when it is
// the root or is reached through slot 1..8 of a trie node, and a collision
// node when it is reached through slot 0 of a trie node or slot 8 of a
// collision node. Since a sound file only links to higher node numbers, one
// pass in node order sees every parent before its children; links that break
// that rule (or lead out of the table) are not followed, so the pass ends on
// any file, cycles included.
#pragma once

#include <cstdint>
#include <vector>

#include "format/key_index_view.h"

namespace xv::format {

enum class NodeKind : std::uint8_t { unreached, trie, collision };

struct NodeInfo {
  NodeKind kind = NodeKind::unreached;
  std::uint8_t slot_in_parent = 0;  // the slot of the parent that links here
  std::uint8_t links_in = 0;        // links to this node anywhere in the table (saturates at 255)
  std::uint32_t parent = 0;         // the node whose slot first links here
  std::uint32_t depth =
      0;  // key digits from the root to this node (a chain shares its trie node's)
};

struct TrieShape {
  std::vector<NodeInfo> nodes;  // one per node of the node table

  // True when slot 0 of a trie node links to `node`: the first level of a chain.
  bool is_chain_head(std::uint32_t node) const;
  // The collision nodes of the chain that starts at `head`, in order.
  std::vector<std::uint32_t> chain(const KeyIndexView& view, std::uint32_t head) const;
  // The key digits (1..8) from the root to trie node `node`; for a collision
  // node, those of the trie node that holds its chain.
  std::string path(std::uint32_t node) const;
};

// A link that a walk may follow: to a node inside the table with a higher number.
inline bool followable(const KeyIndexView& view, std::uint32_t from, std::uint32_t to) {
  return to > from && to < view.node_count();
}

TrieShape map_trie(const KeyIndexView& view);

}  // namespace xv::format
