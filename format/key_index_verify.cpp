/*
 * Checks a key index file against its format rules and gathers each problem, with a file offset
 * and a message, into a VerifyReport. total counts every problem while problems keeps at most
 * limit of them. Verifier::run checks the header, records, nodes and dropped records in that
 * order, because each step reads state the earlier ones leave. check_records fills records_, which
 * leaf_record uses to resolve leaves, and check_nodes fills shape_ and in_leaf_, which
 * check_dropped_records reads. A file shorter than the header yields one problem and no further
 * checks.
 */
#include "format/key_index_verify.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "format/entries_by_keys.h"
#include "format/folding.h"
#include "format/key_index.h"
#include "format/trie_shape.h"

namespace xv::format {

namespace {

std::string str(std::uint64_t v) { return std::to_string(v); }

std::string keys(std::string_view digits) {
  // An empty digit string is shown as "(none)" rather than as an empty key sequence.
  return digits.empty() ? "(none)" : keys_from_digits(digits);
}

class Verifier {
 public:
  // Only a reference to the view is kept, so the view must outlive the Verifier.
  Verifier(const KeyIndexView& view, std::size_t limit)
      : view_(view), header_(view.header()), limit_(limit) {}

  VerifyReport run() {
    if (!view_.has_header()) {
      report(0, "the file is " + str(view_.file_size()) +
                    " bytes long, shorter than the 76-byte header");
      // report_ is moved out, so run gives its result only once.
      return std::move(report_);
    }
    check_header();
    check_records();
    check_nodes();
    check_dropped_records();
    return std::move(report_);
  }

 private:
  // The limit only caps the stored list, so with a limit of 0 every problem is still counted in
  // total.
  void report(std::uint64_t offset, std::string message) {
    ++report_.total;
    if (report_.problems.size() < limit_) report_.problems.push_back({offset, std::move(message)});
  }

  std::string_view field(std::size_t offset, std::size_t width) const {
    // Callers pass only header fields, which run has already checked are in the file.
    return view_.bytes().substr(offset, width);
  }

  // A text field must hold a NUL, with only zero bytes after it; at most one problem is reported
  // per field.
  void check_text_field(std::size_t offset, std::size_t width, const char* name) {
    const std::string_view f = field(offset, width);
    const std::size_t nul = f.find('\0');
    if (nul == std::string_view::npos) {
      report(offset,
             std::string(name) + " has no terminating NUL in its " + str(width) + "-byte field");
      return;
    }
    for (std::size_t i = nul + 1; i < width; ++i) {
      if (f[i] != '\0') {
        report(offset + i, std::string(name) + " field has a non-zero byte after its NUL");
        return;
      }
    }
  }

  void check_header() {
    const std::uint64_t size = view_.file_size();
    // The three cases exclude each other, so a bad index mode yields one problem at most.
    if (header_.index_mode != kModeOffsets && header_.index_mode != kModeRecordNumbers) {
      report(kIndexModeOffset, "index mode " + str(header_.index_mode) + " is not 1 or 2");
    } else if (header_.index_mode == kModeOffsets && size > kMaxModeOneFileSize) {
      report(kIndexModeOffset, "index mode 1 in a file of " + str(size) +
                                   " bytes; files of 8 MiB or more use index mode 2");
    } else if (header_.index_mode == kModeRecordNumbers && size <= kMaxModeOneFileSize) {
      report(kIndexModeOffset, "index mode 2 in a file of " + str(size) +
                                   " bytes; files under 8 MiB use index mode 1");
    }
    check_text_field(kLabelOffset, kLabelFieldSize, "the label");
    if (header_.fixed44 != kFixed44) {
      report(kFixed44Offset, "the fixed word is " + str(header_.fixed44) + ", not 44");
    }
    if (header_.fixed666 != kFixed666) {
      report(kFixed666Offset, "the fixed word is " + str(header_.fixed666) + ", not 666");
    }
    check_text_field(kContactOffset, kContactFieldSize, "the contact link");
    const std::string& link = header_.contact;
    const bool link_ok =
        link.starts_with("sms://+") && link.size() > 7 &&
        std::all_of(link.begin() + 7, link.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!link_ok) {
      report(kContactOffset,
             "the contact link \"" + link + "\" is not \"sms://+\" followed by digits");
    }

    if (header_.node_table_offset != kHeaderSize) {
      report(kNodeTableOffset,
             "the node table offset is " + str(header_.node_table_offset) + ", not 76");
    }
    const std::uint64_t offsets_at = header_.offset_table_offset;
    // For 2 nodes the offset must be 76 + 54 = 130. Offsets below 76 are caught first, so the
    // subtraction never wraps.
    if (offsets_at < kHeaderSize || (offsets_at - kHeaderSize) % kNodeSize != 0) {
      report(kOffsetTableOffset, "the offset table offset " + str(offsets_at) +
                                     " is not 76 + 27 x N for a whole number N of nodes");
    } else if (offsets_at > size) {
      report(kOffsetTableOffset, "the offset table offset " + str(offsets_at) +
                                     " lies beyond the end of the file (" + str(size) + " bytes)");
    }
    const std::uint64_t area_at = header_.record_area_offset;
    // Computed in 64 bits so that 4 × record_count cannot overflow. Two records after an offset
    // table at 130 give 138.
    const std::uint64_t expected_area = offsets_at + 4 * std::uint64_t{header_.record_count};
    if (area_at != expected_area) {
      report(kRecordAreaOffset, "the record area offset " + str(area_at) +
                                    " is not the offset table offset + 4 x the record count (" +
                                    str(expected_area) + ")");
    }
    // Checked apart from the equality test, so an area offset both wrong and past the end yields
    // two problems.
    if (area_at > size) {
      report(kRecordAreaOffset, "the record area offset " + str(area_at) +
                                    " lies beyond the end of the file (" + str(size) + " bytes)");
    }
  }

  // The offset table and the record area: records back to back from the
  // record area offset to the end of the file, each with its own number.
  void check_records() {
    const std::uint32_t present = view_.offset_entries();
    std::uint64_t expected = header_.record_area_offset;
    // expected tracks where record r should start if records lie back to back. The walk follows
    // expected, not the table entries, so one wrong entry is reported without disturbing the later
    // checks.
    for (std::uint32_t r = 0; r < header_.record_count; ++r) {
      if (r >= present) {
        report(view_.offset_entry_offset(r), "the offset table ends at the end of the file after " +
                                                 str(present) + " of " + str(header_.record_count) +
                                                 " entries");
        return;
      }
      // r is below present here, so the entry is read from the file.
      const std::uint32_t entry = *view_.record_offset(r);
      if (entry != expected) {
        report(view_.offset_entry_offset(r), "offset table entry " + str(r) + " is " + str(entry) +
                                                 ", but index record " + str(r) + " starts at " +
                                                 str(expected));
      }
      const auto record = view_.record_at(expected);
      if (!record) {
        report(expected, "index record " + str(r) + " runs past the end of the file");
        // The walk stops at the first record that does not fit; records after it are not checked,
        // and records_ holds only those before it.
        return;
      }
      if (record->record_number != r) {
        // The record number follows the length byte and the title; the text follows it after 4
        // number bytes and 2 length bytes, hence the +7 below.
        report(expected + 1 + record->title.size(),
               "index record " + str(r) + " holds the record number " + str(record->record_number));
      }
      if (record->title.find('\0') != std::string_view::npos) {
        report(expected + 1, "the title of index record " + str(r) + " holds a NUL byte");
      }
      if (record->text.find('\0') != std::string_view::npos) {
        report(expected + 7 + record->title.size(),
               "the text of index record " + str(r) + " holds a NUL byte");
      }
      // Pushed in record order, so records_[r] belongs to record r, and both offsets and record
      // numbers increase along the vector.
      records_.push_back({static_cast<std::uint32_t>(expected), r});
      expected += record->size();
    }
    // stream_goes_on covers input the view stopped reading, where the count of extra bytes is not
    // known.
    if (expected < view_.file_size()) {
      report(expected, "extra bytes (" + str(view_.file_size() - expected) +
                           ") follow the last index record");
    } else if (view_.stream_goes_on()) {
      report(expected, "extra bytes follow the last index record (the input was read no further)");
    }
  }

  // The record number a leaf value names, or nullopt.
  std::optional<std::uint32_t> leaf_record(std::uint32_t value) const {
    // In mode 2 a leaf holds a record number, valid only below the number of records the walk
    // decoded.
    if (header_.index_mode == kModeRecordNumbers) {
      if (value < records_.size()) return value;
      return std::nullopt;
    }
    // records_ is sorted by offset: the walk above adds increasing offsets.
    const auto it = std::lower_bound(records_.begin(), records_.end(), value,
                                     [](const auto& e, std::uint32_t v) { return e.first < v; });
    if (it == records_.end() || it->first != value) return std::nullopt;
    return it->second;
  }

  std::string slot_name(std::uint32_t node, unsigned s) const {
    return "slot " + str(s) + " of node " + str(node);
  }

  void check_nodes() {
    const std::uint32_t count = view_.node_count();
    // shape_ comes from the trie walk over the view, and in_leaf_ is sized by the decoded records,
    // as leaf_record limits record numbers to them.
    shape_ = map_trie(view_);
    in_leaf_.assign(records_.size(), false);
    for (std::uint32_t n = 0; n < count; ++n) {
      // Every slot of every node is checked, including nodes that no link reaches.
      for (unsigned s = 0; s < kSlotsPerNode; ++s) check_slot(n, s);
    }
    // The root is skipped; every other node must be linked from exactly one slot.
    for (std::uint32_t m = 1; m < count; ++m) {
      const std::uint8_t in = shape_.nodes[m].links_in;
      if (in == 0) {
        report(view_.slot_offset(m, 0), "node " + str(m) + " is not linked from any node");
      } else if (in > 1) {
        report(view_.slot_offset(m, 0),
               "node " + str(m) + " is linked from " + str(in) + " slots, not exactly one");
      }
    }
    check_entry_counts();
    for (std::uint32_t n = 0; n < count; ++n) {
      const NodeInfo& info = shape_.nodes[n];
      // A node can be checked as a trie node and also as a chain head, when shape_ marks both.
      if (info.kind == NodeKind::trie) check_trie_node(n);
      if (shape_.is_chain_head(n)) check_chain(n);
    }
  }

  void check_slot(std::uint32_t n, unsigned s) {
    const auto slot = view_.slot(n, s);
    if (!slot || slot->kind == SlotKind::empty) return;
    const std::uint64_t at = view_.slot_offset(n, s);
    if (slot->kind == SlotKind::link) {
      const std::uint32_t m = slot->payload;
      if (m >= view_.node_count()) {
        report(at, slot_name(n, s) + " links to node " + str(m) + ", beyond the last node " +
                       str(view_.node_count() - 1));
      } else if (m <= n) {
        report(at, slot_name(n, s) + " links to node " + str(m) + ", not to a higher node number");
      }
      return;
    }
    const auto r = leaf_record(slot->payload);
    if (!r) {
      report(at, "the leaf value " + str(slot->payload) + " in " + slot_name(n, s) +
                     (header_.index_mode == kModeRecordNumbers
                          ? " is not a record number below " + str(records_.size())
                          : " is not the offset of an index record"));
      return;
    }
    // Each extra leaf naming the same record is reported on its own.
    if (in_leaf_[*r]) {
      report(at,
             "record " + str(*r) + " is in more than one leaf (again in " + slot_name(n, s) + ")");
    }
    in_leaf_[*r] = true;
  }

  // Every trie node below the root holds at least two entries: one entry
  // alone would sit in the slot that links to the node.
  void check_entry_counts() {
    const std::uint32_t count = view_.node_count();
    std::vector<std::uint32_t> entries(count, 0);
    // Walks from the highest node down. Since links point only to higher numbers, each child's
    // count is complete before it is added to its parent.
    for (std::uint32_t n = count; n-- > 0;) {
      for (unsigned s = 0; s < kSlotsPerNode; ++s) {
        const auto slot = view_.slot(n, s);
        if (slot && slot->kind == SlotKind::leaf) ++entries[n];
      }
      const NodeInfo& info = shape_.nodes[n];
      if (n > 0 && info.kind != NodeKind::unreached) {
        // Capped at 2, since only "fewer than two" is tested, and the cap keeps the sums small. A
        // node with one leaf and a child holding one leaf reaches 2.
        entries[info.parent] = std::min<std::uint32_t>(entries[info.parent] + entries[n], 2);
        if (entries[n] < 2) {
          report(view_.slot_offset(n, 0),
                 std::string(info.kind == NodeKind::trie ? "trie" : "collision") + " node " +
                     str(n) + " holds fewer than two entries");
        }
      }
    }
  }

  // The digit string of the record a leaf names, with the problems of a
  // leaf that cannot be resolved reported; nullopt when there is nothing to compare.
  std::optional<std::string> leaf_digits(std::uint32_t n, unsigned s, const Slot& slot,
                                         std::uint32_t* record_number = nullptr) {
    // A record that cannot be read yields nullopt with no problem reported here.
    const auto r = leaf_record(slot.payload);
    if (!r) return std::nullopt;  // reported by check_slot
    const auto record = view_.record(*r);
    if (!record) return std::nullopt;
    // record_number is written only when the record was read, so callers keep their 0 otherwise.
    if (record_number) *record_number = *r;
    auto digits = title_digits(record->title);
    if (!digits) {
      report(view_.slot_offset(n, s),
             "record " + str(*r) + " in " + slot_name(n, s) + " has no key digits");
    }
    return digits;
  }

  void check_trie_node(std::uint32_t n) {
    const NodeInfo& info = shape_.nodes[n];
    // A node this deep gets one problem, and its path is never built.
    if (info.depth > kMaxTitleLength + 1) {
      report(view_.slot_offset(n, 0),
             "node " + str(n) + " lies deeper than the longest title allows");
      return;
    }
    const std::string path = shape_.path(n);
    for (unsigned s = 0; s < kSlotsPerNode; ++s) {
      const auto slot = view_.slot(n, s);
      if (!slot || slot->kind != SlotKind::leaf) continue;
      std::uint32_t r = 0;
      const auto digits = leaf_digits(n, s, *slot, &r);
      if (!digits) continue;
      // Slot 0 holds the record whose digits are exactly the node's path; slot s above 0 holds a
      // record whose digits start with the path followed by the digit s.
      if (s == 0 && *digits != path) {
        report(view_.slot_offset(n, s), "record " + str(r) + " in " + slot_name(n, s) +
                                            " has the keys " + keys(*digits) + ", not " +
                                            keys(path));
      }
      const std::string prefix = path + static_cast<char>(s);
      if (s > 0 && !digits->starts_with(prefix)) {
        report(view_.slot_offset(n, s), "record " + str(r) + " in " + slot_name(n, s) +
                                            " has the keys " + keys(*digits) +
                                            ", which do not begin with " + keys(prefix));
      }
    }
  }

  // A chain: leaves from slot 0 without gaps, only slot 8 linking on; all
  // entries with the keys of the trie node; record order; from the third
  // entry on no repeated folded title.
  void check_chain(std::uint32_t head) {
    const std::string path =
        shape_.nodes[head].depth > kMaxTitleLength + 1 ? std::string() : shape_.path(head);
    // The folded titles met so far, each with the first record that had it.
    const std::vector<std::uint32_t> levels = shape_.chain(view_, head);
    std::unordered_map<std::string, std::uint32_t> titles;
    titles.reserve(levels.size() * (kSlotsPerNode - 1) + 1);
    std::size_t seen = 0;
    std::uint32_t last_record = 0;
    for (const std::uint32_t n : levels) {
      bool gap = false;
      for (unsigned s = 0; s < kSlotsPerNode; ++s) {
        const auto slot = view_.slot(n, s);
        // A slot the view cannot read ends the walk of that node.
        if (!slot) break;
        const std::uint64_t at = view_.slot_offset(n, s);
        if (slot->kind == SlotKind::empty) {
          gap = true;
          continue;
        }
        if (gap) {
          report(at, slot_name(n, s) + " follows an empty slot of its collision node");
          // gap is reset after each report, so every later gap is reported again.
          gap = false;
        }
        if (slot->kind == SlotKind::link) {
          if (s != 8) {
            report(at, "slot " + str(s) + " of collision node " + str(n) +
                           " holds a link; only slot 8 may");
          }
          continue;
        }
        std::uint32_t r = 0;
        const auto digits = leaf_digits(n, s, *slot, &r);
        if (!digits) continue;
        if (*digits != path) {
          report(at, "record " + str(r) + " in " + slot_name(n, s) + " has the keys " +
                         keys(*digits) + ", not the keys " + keys(path) + " of its chain");
        }
        // Record numbers must rise strictly along the chain; seen keeps the first entry from being
        // compared with the initial 0.
        if (seen > 0 && last_record >= r) {
          report(at, "record " + str(r) + " in " + slot_name(n, s) + " comes after record " +
                         str(last_record) + " in its collision chain");
        }
        // try_emplace keeps the first record met with each folded title. leaf_digits gave digits
        // only for a record it could read, so view_.record(r) holds a value here.
        const auto [first, fresh] = titles.try_emplace(folded(view_.record(r)->title), r);
        // The first two entries may share a folded title; a repeat counts from the third entry on.
        if (seen >= 2 && !fresh) {
          report(at, "record " + str(r) + " in " + slot_name(n, s) +
                         " repeats the folded title of record " + str(first->second) +
                         " in its collision chain");
        }
        ++seen;
        last_record = r;
      }
    }
  }

  // A record with key digits that no leaf holds must be a dropped duplicate:
  // its chain held at least two entries when it arrived (the first two are
  // never compared), one of them with the same folded title.
  void check_dropped_records() {
    EntriesByKeys listed(view_);
    for (std::uint32_t r = 0; r < records_.size(); ++r) {
      if (in_leaf_[r]) continue;
      // records_[r] is record r, as check_records pushed them in order.
      const auto record = view_.record_at(records_[r].first);
      const auto digits = title_digits(record->title);
      if (!digits) continue;
      const std::string title = folded(record->title);
      // earlier_with_title gives an earlier entry listed under these keys with the same folded
      // title, or nullopt.
      if (!listed.earlier_with_title(*digits, title, r)) {
        report(records_[r].first, "record " + str(r) + " has the keys " + keys(*digits) +
                                      " but no leaf, and no earlier entry with its folded "
                                      "title is in the trie");
      } else if (listed.earlier(*digits, r) < 2) {
        report(records_[r].first, "record " + str(r) + " has the keys " + keys(*digits) +
                                      " but no leaf; an equal folded title drops an entry "
                                      "only from the third of a collision chain on");
      }
    }
  }

  const KeyIndexView& view_;
  const KeyIndexHeader& header_;
  std::size_t limit_;
  VerifyReport report_;
  // One pair for each record the walk in check_records decoded, in record order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> records_;  // offset, record number
  // in_leaf_[r] is set once any leaf names record r.
  std::vector<bool> in_leaf_;
  TrieShape shape_;
};

}  // namespace

VerifyReport verify(const KeyIndexView& view, std::size_t limit) {
  // Each call builds a fresh Verifier and runs it once.
  return Verifier(view, limit).run();
}

}  // namespace xv::format
