// What a key index file holds, counted: the numbers `xv2tool info` shows and
// the lists a viewer shows beside them (how long the candidate lists are,
// which key sequences are most crowded, which entries no key sequence
// reaches and why).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "format/key_index_view.h"

namespace xv::format {

// A key sequence with its candidate list.
struct CrowdedKeys {
  std::string digits;         // key digits 1..8 (keys_from_digits() gives the phone keys)
  std::uint64_t entries = 0;  // length of its candidate list
};

// An entry that no key sequence reaches on the phone.
struct UnreachableEntry {
  enum class Reason {
    no_key_digits,      // its folded title holds a byte of no key
    dropped_duplicate,  // its folded title repeats one already in its collision chain
  };
  std::uint32_t record = 0;
  Reason reason = Reason::no_key_digits;
  // no_key_digits: the position in the title of the byte that has no key
  // and that byte (a space, '-' or '.', as the title holds it).
  std::size_t position = 0;
  char byte = 0;
  // dropped_duplicate: the record of the entry with the same folded title
  // that the phone lists in its place (none only in a damaged file).
  std::optional<std::uint32_t> kept_record;
};

struct StatisticsOptions {
  bool histogram = false;       // fill list_lengths
  std::size_t crowded = 0;      // how many of the most crowded key sequences to list
  std::size_t unreachable = 0;  // how many unreachable entries to list (record order)
};

struct KeyIndexStatistics {
  std::uint32_t nodes = 0;
  std::uint64_t leaves = 0;
  std::uint64_t without_key_digits = 0;  // records no key sequence can reach
  std::uint64_t not_in_trie = 0;         // records with key digits but no leaf: dropped duplicates
  std::uint64_t longest_chain = 0;       // entries of the longest collision chain (0: none)

  // Candidate-list length -> number of key sequences with a list that long
  // (only with StatisticsOptions::histogram).
  std::map<std::uint64_t, std::uint64_t> list_lengths;
  // The most crowded key sequences, longest list first (equal lengths by
  // digit string).
  std::vector<CrowdedKeys> crowded;
  // Unreachable entries in record order, at most StatisticsOptions::unreachable.
  std::vector<UnreachableEntry> unreachable;
};

// Reads the node table, the offset table and the titles through the view;
// memory grows with the record count (one bit per record) and, for the
// lists, with what they hold.
KeyIndexStatistics gather_statistics(const KeyIndexView& view,
                                     const StatisticsOptions& options = {});

}  // namespace xv::format
