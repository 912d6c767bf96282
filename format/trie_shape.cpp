/*
 * Classifies the nodes of a key index node table from their links, in one pass in node order.
 * map_trie starts from node 0 as the root trie node and, for each link to a higher node inside the
 * table, lets the first link from an already reached parent set the child's kind, parent, slot and
 * depth, while counting every link in. is_chain_head, chain and path only read the TrieShape that
 * map_trie returns, so they need that shape and the same view.
 */
#include "format/trie_shape.h"

#include <algorithm>
#include <string>

#include "common/byte_order.h"

namespace xv::format {

TrieShape map_trie(const KeyIndexView& view) {
  TrieShape shape;
  const std::uint32_t count = view.node_count();
  shape.nodes.resize(count);
  if (count == 0) return shape;
  NodeInfo* const nodes = shape.nodes.data();
  // Only the root is reached at the start; every other node stays unreached unless a link from a
  // reached node finds it.
  nodes[0].kind = NodeKind::trie;
  // One pass over the node table's bytes, node by node (every node below
  // node_count() is whole in the file).
  const auto* node_bytes = reinterpret_cast<const unsigned char*>(view.node_table().data());
  for (std::uint32_t n = 0; n < count; ++n, node_bytes += kNodeSize) {
    const NodeInfo here = nodes[n];
    for (unsigned s = 0; s < kSlotsPerNode; ++s) {
      const std::uint32_t raw = get_le24(node_bytes + s * kSlotSize);
      // A raw value of 0 is an empty slot, and a leaf slot holds a record rather than a link, so
      // neither leads to a node.
      if (raw == 0 || slot_is_leaf(raw)) continue;
      const std::uint32_t m = slot_payload(raw);
      if (m <= n || m >= count) continue;  // not followable()
      NodeInfo& child = nodes[m];
      if (child.links_in < 255) ++child.links_in;
      // A later link never overrides the first one, and a link from an unreached node is counted
      // in links_in but sets nothing.
      if (child.kind != NodeKind::unreached || here.kind == NodeKind::unreached) continue;
      if (here.kind == NodeKind::trie) {
        // A trie node at depth 2 linking through slot 3 gives a trie node at depth 3; through slot
        // 0 it gives a collision node at depth 2.
        child.kind = s == 0 ? NodeKind::collision : NodeKind::trie;
        child.depth = s == 0 ? here.depth : here.depth + 1;
      } else if (s == 8) {
        child.kind = NodeKind::collision;
        child.depth = here.depth;
      } else {
        continue;  // a link in slot 0..7 of a collision node leads nowhere valid
      }
      child.parent = n;
      child.slot_in_parent = static_cast<std::uint8_t>(s);
    }
  }
  return shape;
}

bool TrieShape::is_chain_head(std::uint32_t node) const {
  if (node == 0 || node >= nodes.size()) return false;
  const NodeInfo& info = nodes[node];
  return info.kind == NodeKind::collision && info.slot_in_parent == 0 &&
         nodes[info.parent].kind == NodeKind::trie;
}

std::vector<std::uint32_t> TrieShape::chain(const KeyIndexView& view, std::uint32_t head) const {
  std::vector<std::uint32_t> levels;
  std::uint32_t node = head;
  while (true) {
    levels.push_back(node);
    const auto last = view.slot(node, 8);
    if (!last || last->kind != SlotKind::link) break;
    const std::uint32_t next = last->payload;
    // A next node first reached from some other node ends the chain; links to higher nodes only
    // also keep this loop finite.
    if (!followable(view, node, next) || nodes[next].kind != NodeKind::collision ||
        nodes[next].parent != node) {
      break;
    }
    node = next;
  }
  return levels;
}

std::string TrieShape::path(std::uint32_t node) const {
  std::string digits;
  // Collision nodes add no digit, so a collision node gets its chain's trie node path. With the
  // root's slot 2 leading to node 1 and node 1's slot 3 to node 4, the climb from 4 collects 3
  // then 2, and the reverse gives the digit values 2, 3 (not ASCII).
  while (node != 0 && node < nodes.size() && nodes[node].kind != NodeKind::unreached) {
    const NodeInfo& info = nodes[node];
    if (info.kind == NodeKind::trie) digits.push_back(static_cast<char>(info.slot_in_parent));
    node = info.parent;
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace xv::format
