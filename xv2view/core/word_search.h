// Where a word stands on the phone: its keys, and its place in the list the
// phone offers for them (how many presses of "next" reach it), or why the
// phone cannot reach it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "format/key_index_stats.h"
#include "format/key_index_view.h"

namespace xv::xv2view {

struct WordPlace {
  enum class Kind {
    listed,         // an entry with this title is in the list at `position`
    listed_as,      // no entry with exactly this title; one that folds alike is at `position`
    no_keys,        // the word's first character (`character`) folds to nothing: it has no keys and
                    // searches nothing
    no_key_digits,  // the word cannot be typed: `character` at `character_position` has no key
    dropped_duplicate,  // record `record` has this title but is left out; `kept` stands in its
                        // place
    not_found,          // the keys list no entry that folds like the word
    not_cp1250,         // `character` cannot be written in Windows-1250
    empty,              // nothing to look for
  };
  Kind kind = Kind::empty;
  std::string keys;            // the phone keys of the word ('2'..'9'); empty without key digits
  std::size_t position = 0;    // 0-based place in the list: the presses of "next" it takes
  std::size_t list_size = 0;   // length of the list for `keys`
  std::string title;           // the listed entry's title (Windows-1250)
  std::uint32_t record = 0;    // the entry found, when in_dictionary
  bool in_dictionary = false;  // `record` names the entry the word was found as
  std::uint32_t kept = 0;      // dropped_duplicate: the record the phone lists instead
  char32_t character = 0;      // no_keys, no_key_digits, not_cp1250
  std::size_t character_position = 0;  // 0-based, in characters of the word
  // Where folding ends the word for the phone, when it ends it early (the
  // word "B2B" is typed as "b", keys 2): the character it ends at and its
  // 0-based position; 0 when the whole word is typed.
  char32_t cut_character = 0;
  std::size_t cut_position = 0;
};

// Looks `utf8_word` up in `view`. `unreachable` (from gather_statistics, may
// be empty while it is not known yet) tells dropped duplicates apart from
// words that are simply not in the dictionary.
WordPlace find_word(const format::KeyIndexView& view, std::string_view utf8_word,
                    std::span<const format::UnreachableEntry> unreachable = {});

// The answer in words (UTF-8) for `utf8_word`, e.g.
//   "pał": keys 725, entry 3 of 10: press "next" 2 times
std::string describe(const format::KeyIndexView& view, std::string_view utf8_word,
                     const WordPlace& place);

}  // namespace xv::xv2view
