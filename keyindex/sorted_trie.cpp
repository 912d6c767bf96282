#include "keyindex/sorted_trie.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

#include "common/platform/thread.h"
#include "format/folding.h"

namespace xv::keyindex {
namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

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

// For each byte of a title: the byte it folds to (low 8 bits; 0 ends the
// folded title) and that byte's key digit (high 8 bits; 0 for none).
const std::array<std::uint16_t, 256>& fold_and_digit() {
  static const std::array<std::uint16_t, 256> table = [] {
    std::array<std::uint16_t, 256> t{};
    for (std::size_t b = 0; b < 256; ++b) {
      const std::uint8_t folded = format::FOLD_TABLE[b];
      t[b] = static_cast<std::uint16_t>(folded | (format::KEY_DIGIT[folded] << 8));
    }
    return t;
  }();
  return table;
}

}  // namespace

SortedTrie::SortedTrie() = default;
SortedTrie::~SortedTrie() = default;

// Folds the title straight into the arena and reads its digits on the way;
// a title without key digits keeps nothing.
bool SortedTrie::add_title(std::string_view title) {
  const std::size_t size = std::min(title.size(), WordArena::kMaxWordLength);
  char* const folded = words_.reserve(size);
  if (folded == nullptr) return false;
  const std::array<std::uint16_t, 256>& table = fold_and_digit();
  std::uint64_t key = 0;
  std::size_t length = 0;
  for (; length < size; ++length) {
    const std::uint16_t fd = table[static_cast<unsigned char>(title[length])];
    if ((fd & 0xFF) == 0) break;  // the folded title ends here
    const std::uint64_t digit = fd >> 8;
    if (digit == 0) {  // a byte in no key group: no digit string
      ++records_;
      return true;
    }
    folded[length] = static_cast<char>(fd);
    if (length < kKeyDigits) key |= digit << (60 - 4 * length);
  }
  add_entry(key, words_.commit(length));
  return true;
}

void SortedTrie::add_entry(std::uint64_t key, WordArena::Ref ref) {
  gathered_[key >> 60].push_back({key, records_++, ref});
}

// Chooses the first digits of each part, halving the entries as nearly as
// whole first digits allow (the empty digit string goes with the first
// part), and places the parts in one array.
void SortedTrie::split_entries() {
  std::size_t n = 0;
  for (const auto& group : gathered_) n += group.size();
  std::size_t below = gathered_[0].size() + gathered_[1].size();
  split_digit_ = 1;
  for (std::size_t d = 2; d < 9; ++d) {
    if (below + gathered_[d].size() / 2 > n / 2) break;
    below += gathered_[d].size();
    split_digit_ = d;
  }
  sorted_ = platform::AlignedBuffer(n * sizeof(Entry));
  auto* const entries = reinterpret_cast<Entry*>(sorted_.data());
  parts_[0].begin = entries;
  parts_[0].end = parts_[1].begin = entries + below;
  parts_[1].end = entries + n;
}

// A stable LSD radix sort by bytes of the part's entries, gathered in the
// groups of its first digits (record order within a group; entries of
// different groups never tie), skipping the bytes in which all keys agree.
// The first pass moves the groups into the part, giving their memory back as
// it goes; only then is the scratch array of the other passes taken, so
// that the entries are never held three times.
void SortedTrie::sort_part(Part& part, std::size_t first_digit, std::size_t last_digit) {
  const std::size_t n = static_cast<std::size_t>(part.end - part.begin);
  std::array<std::array<std::uint32_t, 256>, 8> count{};
  std::uint64_t any_key = 0;
  for (std::size_t d = first_digit; d <= last_digit; ++d) {
    const Group& group = gathered_[d];
    for (std::size_t i = 0; i < group.size(); ++i) {
      const std::uint64_t key = group[i].key;
      for (int b = 0; b < 8; ++b) ++count[b][(key >> (8 * b)) & 0xFF];
      any_key = key;
    }
  }
  const auto moved_by = [&](int b) { return count[b][(any_key >> (8 * b)) & 0xFF] != n; };
  const auto offsets = [&](int b) {
    std::uint32_t sum = 0;
    for (std::uint32_t& c : count[b]) {
      const std::uint32_t here = c;
      c = sum;
      sum += here;
    }
    return count[b].data();
  };
  int b = 0;
  while (b < 8 && !moved_by(b)) ++b;
  // The first pass (or, with every key alike, the order of addition).
  std::uint32_t* const first = b < 8 ? offsets(b) : nullptr;
  std::size_t out = 0;
  for (std::size_t d = first_digit; d <= last_digit; ++d) {
    Group& group = gathered_[d];
    for (std::size_t i = 0; i < group.size(); ++i) {
      const Entry& e = group[i];
      part.begin[first != nullptr ? first[(e.key >> (8 * b)) & 0xFF]++ : out++] = e;
    }
    group.clear();
  }
  platform::AlignedBuffer scratch_memory;
  Entry* from = part.begin;
  for (++b; b < 8; ++b) {
    if (!moved_by(b)) continue;
    if (scratch_memory.empty()) scratch_memory = platform::AlignedBuffer(n * sizeof(Entry));
    Entry* const to =
        from == part.begin ? reinterpret_cast<Entry*>(scratch_memory.data()) : part.begin;
    std::uint32_t* const at = offsets(b);
    const int shift = 8 * b;
    for (const Entry* e = from; e != from + n; ++e) to[at[(e->key >> shift) & 0xFF]++] = *e;
    from = to;
  }
  if (from != part.begin) std::copy(from, from + n, part.begin);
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
void SortedTrie::sort_long_runs(Entry* begin, Entry* end) const {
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
  for (Entry* i = begin; i != end;) {
    Entry* j = i + 1;
    if ((i->key & 0xF) != 0) {
      while (j != end && j->key == i->key) ++j;
      if (j - i > 1) std::stable_sort(i, j, beyond_key);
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

// One pass over a part's sorted entries. Before entry i (the first of a run
// of equal digit strings) the open nodes are those of the prefix it shares
// with the entry before it; the nodes of the prefix it shares with the entry
// after its run are opened; its run goes into the deepest open node; the
// nodes deeper than what the next entry shares are closed, each linked from
// its parent and made by the second-lowest record below it. The first
// entry of a part shares nothing with the entry before it, its last nothing
// with the entry after it: they differ in their first digit.
void SortedTrie::sweep(Part& part) const {
  auto& slots = part.slots;
  auto& made_by = part.made_by;
  const auto new_node = [&](std::uint32_t record) {
    slots.emplace_back();
    made_by.push_back(record);
    return static_cast<std::uint32_t>(slots.size() - 1);
  };
  Sweep s;
  s.open.push_back({new_node(0), {}});  // the root (in the second part, its stand-in)
  TitleSet titles(words_);
  const Entry* const entries = part.begin;
  const std::size_t count = static_cast<std::size_t>(part.end - part.begin);
  std::uint32_t shared_before = 0;
  for (std::size_t i = 0; i < count;) {
    const Entry& e = entries[i];
    const std::uint32_t len = length(e);
    std::size_t j = i + 1;
    std::uint32_t shared_after = 0;
    for (; j < count; ++j) {
      shared_after = common_prefix(entries[j - 1], entries[j]);
      if (shared_after != len || length(entries[j]) != len) break;
    }
    if (j == count) shared_after = 0;
    const bool chain = j - i > 1;
    const std::uint32_t deepest = std::max(shared_after, chain ? len : 0);
    while (s.open.size() <= deepest) s.open.push_back({new_node(kNone), {}});
    const std::uint32_t depth = std::max(shared_before, deepest);
    Sweep::Open& home = s.open[depth];
    if (!chain) {
      slots[home.node][depth == len ? 0 : digit(e, depth)] = entry_slot(e.record);
      home.lowest.add(e.record);
    } else {
      // The chain of equal digit strings, in record order.
      auto& kept = s.kept;
      kept.assign(
          {{entries[i].record, entries[i].word}, {entries[i + 1].record, entries[i + 1].word}});
      if (j - i > 2) {
        titles.reset(j - i);
        titles.insert(entries[i].word);
        titles.insert(entries[i + 1].word);
        for (std::size_t k = i + 2; k < j; ++k) {
          if (k + 8 < j) words_.prefetch(entries[k + 8].word);
          if (titles.insert(entries[k].word)) kept.emplace_back(entries[k].record, entries[k].word);
        }
      }
      const std::size_t levels = (kept.size() + 6) / 8;
      const auto first_level = static_cast<std::uint32_t>(slots.size());
      for (std::size_t level = 0; level < levels; ++level) {
        const std::size_t from = 8 * level;
        const auto [record, word] = kept[level == 0 ? 1 : from + 1];
        const std::uint32_t node = new_node(record);
        const bool last = level + 1 == levels;
        const std::size_t to = last ? kept.size() : from + 8;
        for (std::size_t k = from; k < to; ++k) slots[node][k - from] = entry_slot(kept[k].first);
        if (!last) slots[node][8] = node_slot(node + 1);
        if (level > 0) part.new_levels.push_back({record, word});
      }
      slots[home.node][0] = node_slot(first_level);
      home.lowest.add(kept[0].first);
      home.lowest.add(kept[1].first);
    }
    // Close the nodes deeper than what the next entry shares.
    const Entry& last = entries[j - 1];
    while (s.open.size() - 1 > shared_after) {
      const Sweep::Open closed = s.open.back();
      s.open.pop_back();
      const auto d = static_cast<std::uint32_t>(s.open.size() - 1);  // the parent's depth
      made_by[closed.node] = closed.lowest.second;
      Sweep::Open& parent = s.open.back();
      slots[parent.node][digit(last, d)] = node_slot(closed.node);
      parent.lowest.add(closed.lowest.first);
      parent.lowest.add(closed.lowest.second);
    }
    shared_before = shared_after;
    i = j;
  }
}

void SortedTrie::build_part(Part& part, std::size_t first_digit, std::size_t last_digit) {
  sort_part(part, first_digit, last_digit);
  sort_long_runs(part.begin, part.end);
  sweep(part);
}

// Final numbers: by the record that made the node; among the nodes of one
// record (all in one part, on one path), in the sweep's order, which opens a
// path top down and a chain's levels after its trie node.
void SortedTrie::number_nodes() {
  nodes_after_ = std::make_unique<std::uint32_t[]>(records_);
  node_count_ = 0;
  for (Part& part : parts_) {
    for (std::uint32_t n = part.first_node; n < part.made_by.size(); ++n) {
      ++nodes_after_[part.made_by[n]];
    }
    node_count_ += static_cast<std::uint32_t>(part.made_by.size() - part.first_node);
  }
  std::uint32_t sum = 0;
  for (std::uint32_t r = 0; r < records_; ++r) {
    const std::uint32_t here = nodes_after_[r];
    nodes_after_[r] = sum;
    sum += here;
  }
  for (std::size_t p = 0; p < parts_.size(); ++p) {
    Part& part = parts_[p];
    part.number = std::make_unique_for_overwrite<std::uint32_t[]>(part.made_by.size());
    for (std::uint32_t n = part.first_node; n < part.made_by.size(); ++n) {
      const std::uint32_t final_number = nodes_after_[part.made_by[n]]++;
      part.number[n] = final_number;
    }
    part.made_by.clear();
  }
}

void SortedTrie::build(const std::function<void(std::uint32_t nodes)>& counted) {
  if (records_ == 0) return;
  split_entries();
  parts_[1].first_node = 1;
  {
    std::jthread second = platform::start_thread(
        "keyindex-trie", [&] { build_part(parts_[1], split_digit_ + 1, 8); });
    build_part(parts_[0], 0, split_digit_);
    if (!second.joinable()) build_part(parts_[1], split_digit_ + 1, 8);
  }
  sorted_.reset();
  // The second part's stand-in root gave its slots (those of its first
  // digits) to the root.
  for (std::size_t d = 0; d < 9; ++d) {
    const Slot s = parts_[1].slots[0][d];
    if (s != 0) parts_[0].slots[0][d] = slot_holds_entry(s) ? s : s | kSecondPart;
  }
  if (counted)
    counted(static_cast<std::uint32_t>(parts_[0].slots.size() + parts_[1].slots.size() - 1));
  new_levels_ = std::move(parts_[0].new_levels);
  new_levels_.insert(new_levels_.end(), parts_[1].new_levels.begin(), parts_[1].new_levels.end());
  std::sort(new_levels_.begin(), new_levels_.end(),
            [](const NewLevel& a, const NewLevel& b) { return a.record < b.record; });
  number_nodes();
}

std::array<Slot, 9> SortedTrie::node(std::uint32_t n) const {
  if (!sweep_of_) {  // made at the first call: the writer does without it
    sweep_of_ = std::make_unique_for_overwrite<std::uint32_t[]>(node_count_);
    for (std::size_t p = 0; p < parts_.size(); ++p) {
      const Part& part = parts_[p];
      for (std::uint32_t t = part.first_node; t < part.slots.size(); ++t) {
        sweep_of_[part.number[t]] = p == 0 ? t : t | kSecondPart;
      }
    }
  }
  const std::uint32_t at = sweep_of_[n];
  const Part& part = parts_[(at & kSecondPart) != 0 ? 1 : 0];
  std::array<Slot, 9> slots = part.slots[at & ~kSecondPart];
  for (Slot& s : slots) {
    if (s != 0 && !slot_holds_entry(s)) s = node_slot(number_of(part, s));
  }
  return slots;
}

void SortedTrie::release_nodes() {
  for (Part& part : parts_) {
    part.slots.clear();
    part.number.reset();
  }
  sweep_of_.reset();
}

}  // namespace xv::keyindex
