// Every structural rule of a key index file that a reader can check
// (docs/xv2-format.md), as problems with the file offsets where they lie.
//
// Header: the fixed words 44 and 666, a known index mode that matches the
// file size, NUL-terminated zero-filled label and contact link, the section
// offsets and the file size. Records: the offset table points at index
// records that lie back to back up to the end of the file, each holding its
// own record number. Node table: links only to higher node numbers inside the
// table, every node but the root linked exactly once, leaf values that name a
// record under the index mode, no record in two leaves, collision chains
// filled from slot 0 without gaps (only slot 8 may link on), every trie node
// below the root holding at least two entries, and every leaf's title, folded
// and turned into key digits, consistent with the place of its leaf; from the
// third entry of a chain on, no folded title repeats. A record with key digits
// that no leaf holds must repeat the folded title of an earlier entry of its
// chain (a dropped duplicate).
//
// Any bytes at all give a report, never a crash; the time is linear in the
// file size (n log n in the length of a collision chain).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/key_index_view.h"

namespace xv::format {

struct VerifyReport {
  std::vector<Problem> problems;  // the first `limit` problems, in the order found
  std::uint64_t total = 0;        // all problems found
  bool sound() const { return total == 0; }
};

VerifyReport verify(const KeyIndexView& view, std::size_t limit = 1000);

}  // namespace xv::format
