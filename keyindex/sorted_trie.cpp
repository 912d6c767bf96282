#include "keyindex/sorted_trie.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "format/folding.h"
#include "keyindex/chain_words.h"

namespace xv::keyindex {
namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

// KeyedWord::head (first digit in the low 4 bits) turned around, so that the
// first digit is in the high 4 bits.
std::uint64_t sort_key(std::uint64_t head) {
  std::uint64_t x = __builtin_bswap64(head);
  return ((x & 0x0F0F0F0F0F0F0F0Full) << 4) | ((x >> 4) & 0x0F0F0F0F0F0F0F0Full);
}

// The two lowest record numbers seen, lowest first.
struct LowestTwo {
  std::uint32_t first = kNone;
  std::uint32_t second = kNone;
  void add(std::uint32_t r) {
    if (r < first) {
      second = first;
      first = r;
    } else if (r < second) {
      second = r;
    }
  }
};

// The folded titles of one chain seen so far: open addressing over the
// titles' arena references, reused from chain to chain.
class TitleSet {
 public:
  explicit TitleSet(const WordArena& words) : words_(words) {}
  void reset(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < 2 * expected) capacity *= 2;
    if (table_.size() < capacity) table_.resize(capacity);
    capacity_ = capacity;
    std::fill_n(table_.begin(), capacity, kEmpty);
  }
  // Adds the title; false when an equal one is in the set already.
  bool insert(WordArena::Ref ref) {
    const std::string_view word = words_.get(ref);
    const std::size_t mask = capacity_ - 1;
    for (std::size_t i = word_hash(word) & mask;; i = (i + 1) & mask) {
      if (table_[i] == kEmpty) {
        table_[i] = ref;
        return true;
      }
      if (words_.get(table_[i]) == word) return false;
    }
  }

 private:
  static constexpr WordArena::Ref kEmpty = UINT32_MAX;
  const WordArena& words_;
  std::vector<WordArena::Ref> table_;
  std::size_t capacity_ = 0;
};

// The state of one sweep.
struct Sweep {
  struct Open {
    std::uint32_t node;
    LowestTwo lowest;
  };
  std::vector<Open> open;                                      // open[d]: the open node at depth d
  std::vector<std::pair<std::uint32_t, WordArena::Ref>> kept;  // a chain's kept entries
};

}  // namespace

SortedTrie::SortedTrie() = default;
SortedTrie::~SortedTrie() = default;

bool SortedTrie::add_title(std::string_view title) {
  title = title.substr(0, WordArena::kMaxWordLength);
  char* const folded = words_.reserve(title.size());
  if (folded == nullptr) return false;
  std::memcpy(folded, title.data(), title.size());
  const std::size_t length = format::fold_title(folded, title.size());
  const KeyedWord keyed = KeyedWord::of({folded, length});
  if (!keyed.has_key_digits()) {
    ++records_;
    return true;
  }
  return add_word(keyed.head, words_.commit(length));
}

bool SortedTrie::add_folded(std::string_view word) {
  const KeyedWord keyed = KeyedWord::of(word);
  if (!keyed.has_key_digits()) {
    ++records_;
    return true;
  }
  WordArena::Ref ref;
  if (!words_.add(word, ref)) return false;
  return add_word(keyed.head, ref);
}

bool SortedTrie::add_word(std::uint64_t head, WordArena::Ref ref) {
  const std::uint64_t key = sort_key(head);
  gathered_.push_back({key, records_++, ref});
  for (int b = 0; b < 8; ++b) ++histogram_[b][(key >> (8 * b)) & 0xFF];
  return true;
}

// A stable LSD radix sort by bytes, skipping the bytes in which all keys
// agree; the first pass reads the gathered blocks, which are given back.
void SortedTrie::sort_entries() {
  const std::size_t n = gathered_.size();
  entry_count_ = n;
  sorted_ = std::make_unique_for_overwrite<Entry[]>(n);
  std::unique_ptr<Entry[]> other;
  bool first_pass = true;
  const std::uint64_t any_key = n > 0 ? gathered_[0].key : 0;
  for (int b = 0; b < 8; ++b) {
    std::array<std::uint32_t, 256>& count = histogram_[b];
    if (count[(any_key >> (8 * b)) & 0xFF] == n) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t& c : count) {
      const std::uint32_t here = c;
      c = sum;
      sum += here;
    }
    const int shift = 8 * b;
    if (first_pass) {
      for (std::size_t i = 0; i < n; ++i) {
        const Entry& e = gathered_[i];
        sorted_[count[(e.key >> shift) & 0xFF]++] = e;
      }
      gathered_.clear();
      first_pass = false;
    } else {
      if (!other) other = std::make_unique_for_overwrite<Entry[]>(n);
      for (std::size_t i = 0; i < n; ++i) {
        const Entry& e = sorted_[i];
        other[count[(e.key >> shift) & 0xFF]++] = e;
      }
      std::swap(sorted_, other);
    }
  }
  if (first_pass) {  // every key alike: record order is the order
    for (std::size_t i = 0; i < n; ++i) sorted_[i] = gathered_[i];
    gathered_.clear();
  }
}

std::uint32_t SortedTrie::length(const Entry& e) const {
  if ((e.key & 0xF) != 0) return static_cast<std::uint32_t>(words_.get(e.word).size());
  return e.key == 0 ? 0 : static_cast<std::uint32_t>(16 - std::countr_zero(e.key) / 4);
}

std::uint8_t SortedTrie::digit(const Entry& e, std::uint32_t p) const {
  if (p < kKeyDigits) return static_cast<std::uint8_t>((e.key >> (60 - 4 * p)) & 0xF);
  return format::digit_at(words_.get(e.word), p);
}

// Digit strings longer than the key: entries with equal keys are put in order
// by the digits beyond it (stable, so record order stays among equal ones).
void SortedTrie::sort_long_runs() {
  const auto beyond_key = [this](const Entry& a, const Entry& b) {
    const std::string_view wa = words_.get(a.word);
    const std::string_view wb = words_.get(b.word);
    for (std::size_t p = kKeyDigits;; ++p) {
      const std::uint8_t da = format::digit_at(wa, p);
      const std::uint8_t db = format::digit_at(wb, p);
      if (da != db) return da < db;
      if (da == 0) return false;
    }
  };
  for (std::size_t i = 0; i < entry_count_;) {
    std::size_t j = i + 1;
    if ((sorted_[i].key & 0xF) != 0) {
      while (j < entry_count_ && sorted_[j].key == sorted_[i].key) ++j;
      if (j - i > 1) std::stable_sort(&sorted_[i], &sorted_[j], beyond_key);
    }
    i = j;
  }
}

std::uint32_t SortedTrie::common_prefix(const Entry& a, const Entry& b) const {
  const std::uint64_t x = a.key ^ b.key;
  if (x != 0) return static_cast<std::uint32_t>(std::countl_zero(x) / 4);
  if ((a.key & 0xF) == 0) return length(a);  // equal digit strings of under 16 digits
  const std::string_view wa = words_.get(a.word);
  const std::string_view wb = words_.get(b.word);
  std::uint32_t p = kKeyDigits;
  while (p < wa.size() && p < wb.size() && format::digit_at(wa, p) == format::digit_at(wb, p)) {
    ++p;
  }
  return p;
}

// One pass over the sorted entries. Before entry i (the first of a run of
// equal digit strings) the open nodes are those of the prefix it shares with
// the entry before it; the nodes of the prefix it shares with the entry after
// its run are opened; its run goes into the deepest open node; the nodes
// deeper than what the next entry shares are closed, each linked from its
// parent and made by the second-lowest record below it.
void SortedTrie::sweep() {
  const auto new_node = [this](std::uint32_t made_by) {
    slots_.emplace_back();
    made_by_.push_back(made_by);
    return static_cast<std::uint32_t>(slots_.size() - 1);
  };
  Sweep s;
  s.open.push_back({new_node(0), {}});  // the root, made by record 0
  TitleSet titles(words_);
  std::uint32_t shared_before = 0;
  for (std::size_t i = 0; i < entry_count_;) {
    const Entry& e = sorted_[i];
    const std::uint32_t len = length(e);
    std::size_t j = i + 1;
    std::uint32_t shared_after = 0;
    for (; j < entry_count_; ++j) {
      shared_after = common_prefix(sorted_[j - 1], sorted_[j]);
      if (shared_after != len || length(sorted_[j]) != len) break;
    }
    if (j == entry_count_) shared_after = 0;
    const bool chain = j - i > 1;
    const std::uint32_t deepest = std::max(shared_after, chain ? len : 0);
    while (s.open.size() <= deepest) s.open.push_back({new_node(kNone), {}});
    const std::uint32_t depth = std::max(shared_before, deepest);
    Sweep::Open& home = s.open[depth];
    if (!chain) {
      slots_[home.node][depth == len ? 0 : digit(e, depth)] = entry_slot(e.record);
      home.lowest.add(e.record);
    } else {
      // The chain of equal digit strings, in record order.
      auto& kept = s.kept;
      kept.assign(
          {{sorted_[i].record, sorted_[i].word}, {sorted_[i + 1].record, sorted_[i + 1].word}});
      if (j - i > 2) {
        titles.reset(j - i);
        titles.insert(sorted_[i].word);
        titles.insert(sorted_[i + 1].word);
        for (std::size_t k = i + 2; k < j; ++k) {
          if (titles.insert(sorted_[k].word)) kept.emplace_back(sorted_[k].record, sorted_[k].word);
        }
      }
      const std::size_t levels = (kept.size() + 6) / 8;
      const std::uint32_t first_level = static_cast<std::uint32_t>(slots_.size());
      for (std::size_t level = 0; level < levels; ++level) {
        const std::size_t from = 8 * level;
        const auto [made_by, made_by_word] = kept[level == 0 ? 1 : from + 1];
        const std::uint32_t node = new_node(made_by);
        const bool last = level + 1 == levels;
        const std::size_t to = last ? kept.size() : from + 8;
        for (std::size_t k = from; k < to; ++k) slots_[node][k - from] = entry_slot(kept[k].first);
        if (!last) slots_[node][8] = node_slot(node + 1);
        if (level > 0) new_levels_.push_back({made_by, made_by_word});
      }
      slots_[home.node][0] = node_slot(first_level);
      home.lowest.add(kept[0].first);
      home.lowest.add(kept[1].first);
    }
    // Close the nodes deeper than what the next entry shares.
    const Entry& last = sorted_[j - 1];
    while (s.open.size() - 1 > shared_after) {
      const Sweep::Open closed = s.open.back();
      s.open.pop_back();
      const auto d = static_cast<std::uint32_t>(s.open.size() - 1);  // the parent's depth
      made_by_[closed.node] = closed.lowest.second;
      Sweep::Open& parent = s.open.back();
      slots_[parent.node][digit(last, d)] = node_slot(closed.node);
      parent.lowest.add(closed.lowest.first);
      parent.lowest.add(closed.lowest.second);
    }
    shared_before = shared_after;
    i = j;
  }
  std::sort(new_levels_.begin(), new_levels_.end(),
            [](const NewLevel& a, const NewLevel& b) { return a.record < b.record; });
}

// Final numbers: by the record that made the node; among the nodes of one
// record, in the sweep's order (which opens a path top down, and a chain's
// levels after its trie node).
void SortedTrie::number_nodes() {
  node_count_ = static_cast<std::uint32_t>(slots_.size());
  nodes_after_ = std::make_unique<std::uint32_t[]>(records_);
  for (std::uint32_t n = 0; n < node_count_; ++n) ++nodes_after_[made_by_[n]];
  std::uint32_t sum = 0;
  for (std::uint32_t r = 0; r < records_; ++r) {
    const std::uint32_t here = nodes_after_[r];
    nodes_after_[r] = sum;
    sum += here;
  }
  number_ = std::make_unique_for_overwrite<std::uint32_t[]>(node_count_);
  sweep_of_ = std::make_unique_for_overwrite<std::uint32_t[]>(node_count_);
  for (std::uint32_t n = 0; n < node_count_; ++n) {
    const std::uint32_t final_number = nodes_after_[made_by_[n]]++;
    number_[n] = final_number;
    sweep_of_[final_number] = n;
  }
  made_by_.clear();
}

void SortedTrie::build() {
  if (records_ == 0) return;
  sort_entries();
  sort_long_runs();
  sweep();
  sorted_.reset();
  number_nodes();
}

std::array<Slot, 9> SortedTrie::node(std::uint32_t n) const {
  std::array<Slot, 9> slots = slots_[sweep_of_[n]];
  for (Slot& s : slots) {
    if (s != 0 && !slot_holds_entry(s)) s = node_slot(number_[slot_index(s)]);
  }
  return slots;
}

void SortedTrie::release_nodes() {
  slots_.clear();
  number_.reset();
  sweep_of_.reset();
}

}  // namespace xv::keyindex
