// The keys of a word typed for `xv2tool lookup --word WORD` (UTF-8): the word
// in Windows-1250, folded as keyindex folds titles, and the key digits of
// the folded word. Folding ends a word at the first character it does not
// keep (a digit, '?', a letter Windows-1250 lacks such as 'ï'), so "naïve"
// searches "na"; the result says where the word ended, so that the caller
// can tell the user. Positions are columns in characters, not bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/status.h"

namespace xv::xv2tool {

struct WordKeys {
  // ok: `digits` holds the keys to search. Otherwise the message says why
  // the word is not searched:
  //   usage      it is not valid UTF-8 (stop_column: the first bad byte), or
  //              the folded word holds a character on no key (space, '-', '.')
  //   not_found  it folds to nothing (empty, or its first character has no
  //              key): it searches nothing (stop_column 1, or 0 when empty)
  Status status;
  std::string digits;    // key digits 1..8 of `searched`
  std::string searched;  // the folded word the digits belong to, UTF-8
  // Where the word stopped being used: the character (UTF-8; empty for
  // malformed) and its 1-based column in characters. When ok, column 0
  // means the whole word was used.
  std::string stop;
  std::size_t stop_column = 0;
};

WordKeys word_keys(std::string_view utf8);

// "searched 'na', keys 6-2: the word ends at 'ï', which has no key (column 3)",
// for a word searched up to a stop column.
std::string describe_search(const WordKeys& keys);

}  // namespace xv::xv2tool
