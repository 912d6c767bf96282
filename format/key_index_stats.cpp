#include "format/key_index_stats.h"

#include <algorithm>

#include "format/entries_by_keys.h"
#include "format/folding.h"
#include "format/trie_shape.h"

namespace xv::format {
namespace {

std::uint64_t chain_length(const KeyIndexView& view, const TrieShape& shape, std::uint32_t head) {
  std::uint64_t entries = 0;
  for (const std::uint32_t level : shape.chain(view, head)) {
    for (unsigned s = 0; s < kSlotsPerNode; ++s) {
      const auto slot = view.slot(level, s);
      if (slot && slot->kind == SlotKind::leaf) ++entries;
    }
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

}  // namespace

KeyIndexStatistics gather_statistics(const KeyIndexView& view, const StatisticsOptions& options) {
  KeyIndexStatistics stats;
  stats.nodes = view.node_count();
  const std::uint32_t records = view.offset_entries();

  // Leaves, and which records they hold; each leaf outside a chain is a key
  // sequence with one candidate.
  std::vector<bool> in_leaf(records, false);
  std::uint64_t single_leaves = 0;
  const TrieShape shape = map_trie(view);
  for (std::uint32_t n = 0; n < stats.nodes; ++n) {
    for (unsigned s = 0; s < kSlotsPerNode; ++s) {
      const auto slot = view.slot(n, s);
      if (!slot || slot->kind != SlotKind::leaf) continue;
      ++stats.leaves;
      if (shape.nodes[n].kind == NodeKind::trie) ++single_leaves;
      const auto record = view.leaf_record(slot->payload);
      if (record && record->record_number < records) in_leaf[record->record_number] = true;
    }
  }

  std::vector<CrowdedKeys> crowded;
  if (options.histogram && single_leaves > 0) stats.list_lengths[1] = single_leaves;
  for (std::uint32_t n = 0; n < stats.nodes; ++n) {
    if (!shape.is_chain_head(n)) continue;
    const std::uint64_t entries = chain_length(view, shape, n);
    stats.longest_chain = std::max(stats.longest_chain, entries);
    if (options.histogram) ++stats.list_lengths[entries];
    if (options.crowded > 0) crowded.push_back({shape.path(n), entries});
  }
  keep_crowded(crowded, options.crowded);
  stats.crowded = std::move(crowded);

  EntriesByKeys listed(view);
  for (std::uint32_t r = 0; r < records; ++r) {
    const auto record = view.record(r);
    if (!record) continue;
    const std::string word = folded(record->title);
    const auto digits = key_digits(word);
    const bool listing = stats.unreachable.size() < options.unreachable;
    if (!digits) {
      ++stats.without_key_digits;
      if (listing) {
        const std::size_t at = first_keyless_byte(word).value_or(0);
        stats.unreachable.push_back(
            {r, UnreachableEntry::Reason::no_key_digits, at, record->title[at], std::nullopt});
      }
    } else if (!in_leaf[r]) {
      ++stats.not_in_trie;
      if (listing) {
        const auto kept = listed.earlier_with_title(*digits, word, r);
        stats.unreachable.push_back({r, UnreachableEntry::Reason::dropped_duplicate, 0, 0, kept});
      }
    }
  }
  return stats;
}

}  // namespace xv::format
