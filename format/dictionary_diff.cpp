// diff_entries() of dictionary_diff.h.
//
// Both files are read in step, record i of the old file beside record j of
// the new one. Where they are equal they are matched and both move on; where
// they differ each waits in its side's pending set, keyed by its hash, until
// an equal entry turns up on the other side. The pending sets are checked
// before two records are matched in place, so the copies of a repeated entry
// are matched first to first: an entry waits on one side only while no equal
// one waits on the other. After an inserted or removed entry the files fall
// out of step by one, and the next record matches the one waiting, which puts
// them back in step; so on files that differ in a few places the pending sets
// stay small and hold, at the end, exactly the entries without a partner.
#include "format/dictionary_diff.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace xv::format {
namespace {

constexpr std::uint64_t kSeed0 = 0xa0761d6478bd642fULL;
constexpr std::uint64_t kSeed1 = 0xe7037ed1a0b428dbULL;
constexpr std::uint64_t kSeed2 = 0x8ebc6af09c88c6e3ULL;

__extension__ typedef unsigned __int128 Wide;

// The 128-bit product of a and b, its halves folded together.
std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
  const Wide product = static_cast<Wide>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

std::uint64_t load64(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

std::uint64_t load32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// A multiply-mix hash of `bytes`, folded into `seed`: 16 bytes a step, the
// tail read as two overlapping words.
std::uint64_t hash_bytes(std::string_view bytes, std::uint64_t seed) {
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  seed = mix(seed ^ kSeed0, n ^ kSeed1);
  while (n > 16) {
    seed = mix(load64(p) ^ kSeed1, load64(p + 8) ^ seed);
    p += 16;
    n -= 16;
  }
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (n >= 8) {
    a = load64(p);
    b = load64(p + n - 8);
  } else if (n >= 4) {
    a = load32(p);
    b = load32(p + n - 4);
  } else if (n > 0) {
    a = (std::uint64_t{static_cast<unsigned char>(p[0])} << 16) |
        (std::uint64_t{static_cast<unsigned char>(p[n >> 1])} << 8) |
        static_cast<unsigned char>(p[n - 1]);
  }
  return mix(kSeed2 ^ bytes.size(), mix(a ^ kSeed1, b ^ seed));
}

bool equal(const IndexRecord& a, const IndexRecord& b) {
  return a.title == b.title && a.text == b.text;
}

// The records of one side that wait for a partner, by entry hash; the
// records of one hash in the order they came (a copy that came first is
// taken first).
class Pending {
 public:
  bool empty() const { return live_ == 0; }

  void add(std::uint64_t hash, std::uint32_t record) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    Slot& slot = find(hash);
    if (slot.head == kFree) ++used_;
    const std::uint32_t link = static_cast<std::uint32_t>(links_.size());
    links_.push_back({record, kEnd});
    if (slot.head == kFree || slot.head == kEnd) {
      slot.hash = hash;
      slot.head = link;
    } else {
      links_[slot.tail].next = link;
    }
    slot.tail = link;
    ++live_;
  }

  // Takes the first waiting record with that hash for which `same(record)`
  // holds.
  template <typename Same>
  std::optional<std::uint32_t> take(std::uint64_t hash, const Same& same) {
    if (live_ == 0) return std::nullopt;
    Slot& slot = find(hash);
    std::uint32_t previous = kEnd;
    for (std::uint32_t at = slot.head; at != kEnd && at != kFree; at = links_[at].next) {
      if (!same(links_[at].record)) {
        previous = at;
        continue;
      }
      const std::uint32_t next = links_[at].next;
      if (previous == kEnd) {
        slot.head = next;
      } else {
        links_[previous].next = next;
      }
      if (slot.tail == at) slot.tail = previous;
      --live_;
      return links_[at].record;
    }
    return std::nullopt;
  }

  // The records still waiting, in record order.
  std::vector<std::uint32_t> remaining() const {
    std::vector<std::uint32_t> records;
    records.reserve(live_);
    for (const Slot& slot : slots_) {
      if (slot.head == kFree) continue;
      for (std::uint32_t at = slot.head; at != kEnd; at = links_[at].next) {
        records.push_back(links_[at].record);
      }
    }
    std::sort(records.begin(), records.end());
    return records;
  }

 private:
  static constexpr std::uint32_t kFree = 0xFFFFFFFF;  // a slot never used
  static constexpr std::uint32_t kEnd = 0xFFFFFFFE;   // the end of a list
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t head = kFree;
    std::uint32_t tail = kFree;
  };
  struct Link {
    std::uint32_t record;
    std::uint32_t next;
  };

  // The slot of `hash`, or the free slot where it would go.
  Slot& find(std::uint64_t hash) {
    if (slots_.empty()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.head == kFree || slot.hash == hash) return slot;
    }
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.head == kFree) continue;
      std::size_t i = static_cast<std::size_t>(slot.hash) & mask;
      while (slots_[i].head != kFree) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::vector<Link> links_;  // never shrinks: one per record that ever waited
  std::size_t used_ = 0;     // slots in use (a hash once seen keeps its slot)
  std::size_t live_ = 0;     // records waiting
};

// Reads one file's records in order, with the problem that stops it.
class Records {
 public:
  Records(const KeyIndexView& view, DiffSide side) : view_(view), side_(side) {}

  std::uint32_t count() const { return view_.record_count(); }

  void release_all() const { view_.release(0, view_.file_size()); }

  // Gives back the memory of the offset table entries and records before
  // record `r` (read again if needed, from the file system's cache).
  void release_before(std::uint32_t r) const {
    view_.release(view_.offset_entry_offset(0), view_.offset_entry_offset(r));
    if (const auto offset = view_.record_offset(r)) {
      view_.release(view_.header().record_area_offset, *offset);
    }
  }

  // Record `r`; nullopt (with the problem noted) when it is not in the file.
  std::optional<IndexRecord> get(std::uint32_t r, std::optional<DiffProblem>& problem) const {
    std::optional<IndexRecord> record = view_.record(r);
    if (!record && !problem) {
      problem = DiffProblem{side_, {view_.offset_entry_offset(r), describe(r)}};
    }
    return record;
  }

 private:
  std::string describe(std::uint32_t r) const {
    if (r >= view_.offset_entries()) {
      return "the offset table ends before the entry of record " + std::to_string(r) + " of " +
             std::to_string(view_.record_count());
    }
    return "record " + std::to_string(r) + " at offset " + std::to_string(*view_.record_offset(r)) +
           " does not fit in the file";
  }

  const KeyIndexView& view_;
  DiffSide side_;
};

// One side's record under the cursor, read and hashed once.
struct Current {
  std::uint32_t number = 0;
  IndexRecord record;
  std::uint64_t hash = 0;
};

class Matcher {
 public:
  Matcher(const KeyIndexView& old_view, const KeyIndexView& new_view, EntryDiff& result)
      : old_(old_view, DiffSide::old_file), new_(new_view, DiffSide::new_file), result_(result) {}

  void run() {
    const std::uint32_t old_count = old_.count();
    const std::uint32_t new_count = new_.count();
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    Current x;
    Current y;
    bool have_x = false;
    bool have_y = false;
    while (i < old_count && j < new_count) {
      tick(i, j);
      if (!have_x && !(have_x = read(old_, i, x))) return;
      if (!have_y && !(have_y = read(new_, j, y))) return;
      if (take(pending_old_, old_, y)) {
        ++j;
        have_y = false;
      } else if (take(pending_new_, new_, x)) {
        ++i;
        have_x = false;
      } else {
        if (x.hash != y.hash || !equal(x.record, y.record)) {
          pending_old_.add(x.hash, i);
          pending_new_.add(y.hash, j);
        }
        ++i;
        ++j;
        have_x = have_y = false;
      }
    }
    for (; i < old_count; ++i, have_x = false) {
      tick(i, j);
      if (!have_x && !read(old_, i, x)) return;
      if (!take(pending_new_, new_, x)) pending_old_.add(x.hash, i);
    }
    for (; j < new_count; ++j, have_y = false) {
      tick(i, j);
      if (!have_y && !read(new_, j, y)) return;
      if (!take(pending_old_, old_, y)) pending_new_.add(y.hash, j);
    }
    pair_by_title(pending_old_.remaining(), pending_new_.remaining());
  }

 private:
  // Every 65,536 steps the pages behind both cursors go back: the memory
  // stays a small part of the files whatever their size.
  void tick(std::uint32_t i, std::uint32_t j) {
    if ((++steps_ & 0xFFFF) != 0) return;
    old_.release_before(i);
    new_.release_before(j);
  }

  bool read(const Records& side, std::uint32_t r, Current& current) {
    std::optional<IndexRecord> record = side.get(r, result_.problem);
    if (!record) return false;
    current.number = r;
    current.record = *record;
    current.hash = entry_hash(record->title, record->text);
    return true;
  }

  // Matches `current` with an equal record waiting on the other side.
  bool take(Pending& waiting, const Records& other, const Current& current) {
    std::optional<DiffProblem> ignored;  // a waiting record was read before
    return waiting
        .take(current.hash,
              [&](std::uint32_t r) {
                const std::optional<IndexRecord> record = other.get(r, ignored);
                return record && equal(*record, current.record);
              })
        .has_value();
  }

  // The titles of leftovers lie anywhere in the files, and every page read
  // brings its neighbours along: the pages go back every 1,024 reads.
  std::string_view old_title(std::uint32_t r) { return title(old_, r); }
  std::string_view new_title(std::uint32_t r) { return title(new_, r); }
  std::string_view title(const Records& side, std::uint32_t r) {
    if ((++title_reads_ & 0x3FF) == 0) {
      old_.release_all();
      new_.release_all();
    }
    return title_of(side, r);
  }
  static std::string_view title_of(const Records& side, std::uint32_t r) {
    std::optional<DiffProblem> ignored;
    const std::optional<IndexRecord> record = side.get(r, ignored);
    return record ? record->title : std::string_view();
  }

  // The leftovers, changed where a title occurs once on each side.
  void pair_by_title(const std::vector<std::uint32_t>& old_left,
                     const std::vector<std::uint32_t>& new_left) {
    struct Seen {
      std::uint32_t old_count = 0;
      std::uint32_t new_count = 0;
      std::uint32_t old_record = 0;
    };
    std::unordered_map<std::string_view, Seen> titles;
    titles.reserve(old_left.size() + new_left.size());
    for (const std::uint32_t r : old_left) {
      Seen& seen = titles[old_title(r)];
      ++seen.old_count;
      seen.old_record = r;
    }
    for (const std::uint32_t r : new_left) ++titles[new_title(r)].new_count;
    const auto paired = [&](const Seen& seen) {
      return seen.old_count == 1 && seen.new_count == 1;
    };

    auto& changes = result_.changes;
    changes.reserve(old_left.size() + new_left.size());
    for (const std::uint32_t r : new_left) {
      const Seen& seen = titles[new_title(r)];
      if (paired(seen)) {
        changes.push_back({EntryChange::Kind::changed, seen.old_record, r});
        ++result_.changed;
      } else {
        changes.push_back({EntryChange::Kind::added, 0, r});
        ++result_.added;
      }
    }
    for (const std::uint32_t r : old_left) {
      if (paired(titles[old_title(r)])) continue;
      changes.push_back({EntryChange::Kind::removed, r, 0});
      ++result_.removed;
    }
  }

  Records old_;
  Records new_;
  EntryDiff& result_;
  Pending pending_old_;
  Pending pending_new_;
  std::uint32_t steps_ = 0;
  std::uint32_t title_reads_ = 0;
};

}  // namespace

std::uint64_t entry_hash(std::string_view title, std::string_view text) {
  return hash_bytes(text, hash_bytes(title, 0));
}

bool same_bytes(const KeyIndexView& old_view, const KeyIndexView& new_view) {
  const std::string_view a = old_view.bytes();
  const std::string_view b = new_view.bytes();
  if (a.size() != b.size()) return false;
  if (a.data() == b.data()) return true;
  constexpr std::size_t kStep = std::size_t{1} << 20;
  for (std::size_t at = 0; at < a.size(); at += kStep) {
    const std::size_t n = std::min(kStep, a.size() - at);
    if (std::memcmp(a.data() + at, b.data() + at, n) != 0) return false;
    old_view.release(at, at + n);
    new_view.release(at, at + n);
  }
  return true;
}

EntryDiff diff_entries(const KeyIndexView& old_view, const KeyIndexView& new_view) {
  EntryDiff result;
  if (same_bytes(old_view, new_view)) {
    result.same_bytes = true;
    return result;
  }
  Matcher(old_view, new_view, result).run();
  if (result.problem) {
    result.changes.clear();
    result.added = result.removed = result.changed = 0;
  }
  return result;
}

}  // namespace xv::format
