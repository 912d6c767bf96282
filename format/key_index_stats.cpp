#include "format/key_index_stats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/byte_order.h"
#include "common/platform/thread.h"
#include "format/entries_by_keys.h"
#include "format/folding.h"
#include "format/trie_shape.h"

namespace xv::format {
namespace {

// One bit per record.
class RecordBits {
 public:
  explicit RecordBits(std::uint32_t records) : words_((std::size_t{records} + 63) / 64, 0) {}
  void set(std::uint32_t r) { words_[r >> 6] |= std::uint64_t{1} << (r & 63); }
  bool test(std::uint32_t r) const { return (words_[r >> 6] >> (r & 63)) & 1; }
  void reset(std::uint32_t r) { words_[r >> 6] &= ~(std::uint64_t{1} << (r & 63)); }
  const std::vector<std::uint64_t>& words() const { return words_; }
  // This = a & b (all three of one size).
  void assign_and(const RecordBits& a, const RecordBits& b) {
    for (std::size_t w = 0; w < words_.size(); ++w) words_[w] = a.words_[w] & b.words_[w];
  }

 private:
  std::vector<std::uint64_t> words_;
};

// How folding and the keypad take a byte of a title: it ends the folded
// title, it stays but has no key (a space, '-', '.'), or it has a key.
enum class ByteKind : std::uint8_t { ends, keyless, keyed };

std::array<ByteKind, 256> make_byte_kinds() {
  std::array<ByteKind, 256> kinds{};
  for (std::size_t b = 0; b < 256; ++b) {
    const std::uint8_t f = FOLD_TABLE[b];
    kinds[b] = f == 0 ? ByteKind::ends : KEY_DIGIT[f] == 0 ? ByteKind::keyless : ByteKind::keyed;
  }
  return kinds;
}

// Whether the folded title of `title` has key digits, without building it:
// title_digits(title).has_value().
bool has_key_digits(const std::array<ByteKind, 256>& kinds, const unsigned char* title,
                    std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const ByteKind kind = kinds[title[i]];
    if (kind != ByteKind::keyed) return kind == ByteKind::ends;
  }
  return true;
}

// The slots of a node that are not empty: bit s for slot s, from the
// node's 27 bytes, without a branch per slot (most slots are empty).
unsigned filled_slots(const unsigned char* node) {
  const auto filled_bytes = [](const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t high = (((w & low7) + low7) | w) & ~low7;  // bit 7 of each byte not 0
    return static_cast<std::uint32_t>((high * 0x0002040810204081ull) >> 56);
  };
  std::uint32_t bytes = filled_bytes(node) | filled_bytes(node + 8) << 8 |
                        filled_bytes(node + 16) << 16 | std::uint32_t{node[24] != 0} << 24 |
                        std::uint32_t{node[25] != 0} << 25 | std::uint32_t{node[26] != 0} << 26;
  bytes |= (bytes >> 1) | (bytes >> 2);
  bytes &= 0x1249249u;  // bit 3s: slot s has a byte that is not 0
  unsigned slots = 0;
  for (; bytes != 0; bytes &= bytes - 1) slots |= 1u << (std::countr_zero(bytes) / 3);
  return slots;
}

// How each node is reached, as map_trie() works it out (trie_shape.h), in
// one word a node: the kind, the slot of the parent that links here and the
// parent.
class Reach {
 public:
  explicit Reach(std::uint32_t nodes) : words_(nodes, 0) {
    if (nodes > 0) words_[0] = pack(NodeKind::trie, 0, 0);
  }
  NodeKind kind(std::uint32_t n) const { return static_cast<NodeKind>(words_[n] >> 30); }
  unsigned slot(std::uint32_t n) const { return (words_[n] >> 26) & 15; }
  std::uint32_t parent(std::uint32_t n) const { return words_[n] & kParentMask; }
  bool reached(std::uint32_t n) const { return words_[n] != 0; }
  void set(std::uint32_t n, NodeKind kind, unsigned slot, std::uint32_t parent) {
    words_[n] = pack(kind, slot, parent);
  }

  // TrieShape::path().
  std::string path(std::uint32_t node) const {
    std::string digits;
    while (node != 0 && node < words_.size() && reached(node)) {
      if (kind(node) == NodeKind::trie) digits.push_back(static_cast<char>(slot(node)));
      node = parent(node);
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
  }

 private:
  static constexpr std::uint32_t kParentMask = (1u << 26) - 1;  // node numbers are below 2^23
  static std::uint32_t pack(NodeKind kind, unsigned slot, std::uint32_t parent) {
    return static_cast<std::uint32_t>(kind) << 30 | slot << 26 | parent;
  }
  std::vector<std::uint32_t> words_;
};

// The entries of the chain that starts at `head` (TrieShape::chain(),
// counted in place).
std::uint64_t chain_length(const KeyIndexView& view, const Reach& reach, std::uint32_t head) {
  const auto* table = reinterpret_cast<const unsigned char*>(view.node_table().data());
  std::uint64_t entries = 0;
  for (std::uint32_t node = head;;) {
    const unsigned char* slots = table + std::size_t{node} * kNodeSize;
    for (unsigned s = 0; s < kSlotsPerNode; ++s) {
      if (slot_is_leaf(get_le24(slots + s * kSlotSize))) ++entries;
    }
    const std::uint32_t last = get_le24(slots + 8 * kSlotSize);
    if (last == 0 || slot_is_leaf(last)) break;
    const std::uint32_t next = slot_payload(last);
    if (!followable(view, node, next) || reach.kind(next) != NodeKind::collision ||
        reach.parent(next) != node) {
      break;
    }
    node = next;
  }
  return entries;
}

// Keeps the `limit` longest lists, longest first, equal lengths by digits.
void keep_crowded(std::vector<CrowdedKeys>& crowded, std::size_t limit) {
  const auto more_crowded = [](const CrowdedKeys& a, const CrowdedKeys& b) {
    return a.entries != b.entries ? a.entries > b.entries : a.digits < b.digits;
  };
  const std::size_t keep = std::min(limit, crowded.size());
  std::partial_sort(crowded.begin(), crowded.begin() + static_cast<std::ptrdiff_t>(keep),
                    crowded.end(), more_crowded);
  crowded.resize(keep);
}

// The titles in record order: which records are in the file, which have
// key digits, and the records whose stored record number is not their
// position in the offset table (none in a sound file).
struct TitlePass {
  explicit TitlePass(std::uint32_t records) : present(records), keyed(records) {}
  RecordBits present;  // view.record(r) has a record
  RecordBits keyed;    // ... whose folded title has key digits
  std::uint64_t without_key_digits = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> renumbered;  // (r, stored number)
};

TitlePass scan_titles(const KeyIndexView& view) {
  static const std::array<ByteKind, 256> kinds = make_byte_kinds();
  const std::uint32_t records = view.offset_entries();
  TitlePass pass(records);
  const auto* const file = reinterpret_cast<const unsigned char*>(view.bytes().data());
  const std::uint64_t size = view.bytes().size();
  const auto* offsets = reinterpret_cast<const unsigned char*>(view.offset_table().data());
  // The records lie in order but not at even steps, which the processor's
  // own prefetching does not follow far: each title is asked for a few
  // records ahead.
  constexpr std::uint32_t kAhead = 16;
  for (std::uint32_t r = 0; r < records; ++r) {
    if (r + kAhead < records) {
      const std::uint64_t ahead = get_le32(offsets + std::size_t{r + kAhead} * kOffsetEntrySize);
      if (ahead < size) __builtin_prefetch(file + ahead);
    }
    const std::uint64_t at = get_le32(offsets + std::size_t{r} * kOffsetEntrySize);
    // decode_index_record()'s bounds: the fixed fields, then the text.
    if (at >= size) continue;
    const unsigned char* record = file + at;
    const std::size_t title_length = record[0];
    const std::uint64_t number_at = at + 1 + title_length;
    if (number_at + 6 > size) continue;
    if (number_at + 6 + get_le16(file + number_at + 4) > size) continue;
    pass.present.set(r);
    if (const std::uint32_t number = get_le32(file + number_at); number != r) {
      pass.renumbered.emplace_back(r, number);
    }
    if (has_key_digits(kinds, record + 1, title_length)) {
      pass.keyed.set(r);
    } else {
      ++pass.without_key_digits;
    }
  }
  return pass;
}

// The node table in order: how each node is reached (a node's parents all
// come before it, so its kind is settled when the pass gets to it), the
// leaves, and the first levels of the collision chains.
struct NodePass {
  NodePass(std::uint32_t nodes, std::uint32_t records, bool record_numbers)
      : reach(nodes), in_leaf(records), leaf_target(record_numbers ? records : 0) {}
  Reach reach;
  std::uint64_t leaves = 0;
  std::uint64_t single_leaves = 0;  // leaves of trie nodes: lists of one entry
  std::vector<std::uint32_t> chain_heads;
  // Index mode 2: the offset table entries that leaves name (resolved to
  // in_leaf with the title pass). Otherwise: in_leaf itself, the records (by
  // the number stored in them) that leaves hold.
  RecordBits in_leaf;
  RecordBits leaf_target;
};

NodePass scan_nodes(const KeyIndexView& view) {
  const std::uint32_t nodes = view.node_count();
  const std::uint32_t records = view.offset_entries();
  const bool record_numbers = view.header().index_mode == kModeRecordNumbers;
  NodePass pass(nodes, records, record_numbers);
  Reach& reach = pass.reach;
  const auto* node_bytes = reinterpret_cast<const unsigned char*>(view.node_table().data());
  for (std::uint32_t n = 0; n < nodes; ++n, node_bytes += kNodeSize) {
    const NodeKind here = reach.kind(n);
    if (here == NodeKind::collision && reach.slot(n) == 0) pass.chain_heads.push_back(n);
    for (unsigned filled = filled_slots(node_bytes); filled != 0; filled &= filled - 1) {
      const unsigned s = static_cast<unsigned>(std::countr_zero(filled));
      const std::uint32_t raw = get_le24(node_bytes + s * kSlotSize);
      const std::uint32_t value = slot_payload(raw);
      if (slot_is_leaf(raw)) {
        ++pass.leaves;
        if (here == NodeKind::trie) ++pass.single_leaves;
        if (record_numbers) {
          if (value < records) pass.leaf_target.set(value);
        } else if (const auto record = view.leaf_record(value);
                   record && record->record_number < records) {
          pass.in_leaf.set(record->record_number);
        }
        continue;
      }
      // A link: the first reached node to link a node decides its kind.
      if (!followable(view, n, value) || reach.reached(value) || here == NodeKind::unreached) {
        continue;
      }
      if (here == NodeKind::trie) {
        reach.set(value, s == 0 ? NodeKind::collision : NodeKind::trie, s, n);
      } else if (s == 8) {
        reach.set(value, NodeKind::collision, s, n);
      }
    }
  }
  return pass;
}

}  // namespace

// Two passes over the file, each in file order, side by side on two
// threads: the node table, and the offset table with the titles. A leaf's
// record is not read where the index mode allows (mode 2: a leaf value is
// a position in the offset table, which the title pass reads in order).
KeyIndexStatistics gather_statistics(const KeyIndexView& view, const StatisticsOptions& options) {
  KeyIndexStatistics stats;
  stats.nodes = view.node_count();
  const std::uint32_t records = view.offset_entries();

  std::optional<TitlePass> titles;
  std::exception_ptr titles_failed;
  const auto scan = [&] {
    try {
      titles.emplace(scan_titles(view));
    } catch (...) {
      titles_failed = std::current_exception();
    }
  };
  std::optional<NodePass> node_pass;
  {
    std::jthread title_thread = platform::start_thread("xv-titles", scan);
    if (!title_thread.joinable()) scan();
    node_pass.emplace(scan_nodes(view));
  }
  if (titles_failed) std::rethrow_exception(titles_failed);
  NodePass& nodes = *node_pass;
  stats.leaves = nodes.leaves;
  stats.without_key_digits = titles->without_key_digits;

  // The records that leaves hold. Mode 2: the offset table entries named
  // by leaves, each standing for the record number stored in its record.
  RecordBits& in_leaf = nodes.in_leaf;
  if (view.header().index_mode == kModeRecordNumbers) {
    in_leaf.assign_and(nodes.leaf_target, titles->present);
    for (const auto& [r, number] : titles->renumbered) in_leaf.reset(r);
    for (const auto& [r, number] : titles->renumbered) {
      if (nodes.leaf_target.test(r) && number < records) in_leaf.set(number);
    }
  }
  // Dropped duplicates: records with key digits that no leaf holds.
  const RecordBits& keyed = titles->keyed;
  for (std::size_t w = 0; w < keyed.words().size(); ++w) {
    stats.not_in_trie +=
        static_cast<std::uint64_t>(std::popcount(keyed.words()[w] & ~in_leaf.words()[w]));
  }

  std::vector<CrowdedKeys> crowded;
  if (options.histogram && nodes.single_leaves > 0) {
    stats.list_lengths[1] = nodes.single_leaves;
  }
  for (const std::uint32_t head : nodes.chain_heads) {
    const std::uint64_t entries = chain_length(view, nodes.reach, head);
    stats.longest_chain = std::max(stats.longest_chain, entries);
    if (options.histogram) ++stats.list_lengths[entries];
    if (options.crowded > 0) crowded.push_back({nodes.reach.path(head), entries});
  }
  keep_crowded(crowded, options.crowded);
  stats.crowded = std::move(crowded);

  if (options.unreachable > 0) {
    const RecordBits& present = titles->present;
    EntriesByKeys listed(view);
    for (std::uint32_t r = 0; r < records && stats.unreachable.size() < options.unreachable; ++r) {
      if (!present.test(r) || (keyed.test(r) && in_leaf.test(r))) continue;
      const auto record = view.record(r);
      const std::string word = folded(record->title);
      if (!keyed.test(r)) {
        const std::size_t at = first_keyless_byte(word).value_or(0);
        stats.unreachable.push_back(
            {r, UnreachableEntry::Reason::no_key_digits, at, record->title[at], std::nullopt});
      } else {
        const auto kept = listed.earlier_with_title(*key_digits(word), word, r);
        stats.unreachable.push_back({r, UnreachableEntry::Reason::dropped_duplicate, 0, 0, kept});
      }
    }
  }
  return stats;
}

}  // namespace xv::format
