// Title folding and key digits: how a headword is typed on a phone keypad.
// Part of the key index format (docs/xv2-format.md, "Key digits"): the writer
// indexes by these rules and every reader looks up by them.
//
// fold_title() lower-cases a Windows-1250 title, strips the accents of á é í ú
// and cuts it at the first byte that folding does not keep. key_digits() maps
// each byte of a folded title to its key digit 1..8 (the letters of phone keys
// 2..9). Both are driven by two constant tables, FOLD_TABLE and KEY_GROUPS;
// KEY_GROUPS is also what a keypad's labels are made from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xv::format {

// FOLD_TABLE[b]: the byte b folds to; 0 ends the folded title.
extern const std::array<std::uint8_t, 256> FOLD_TABLE;

// The bytes of key digits 1..8 (phone keys 2..9), small letters only, in
// Windows-1250: KEY_GROUPS[d - 1] holds the letters of digit d, that is of
// phone key d + 1 ("abc" followed by ą ć ä á for key 2).
extern const std::array<std::string_view, 8> KEY_GROUPS;

// KEY_DIGIT[b]: the key digit (1..8) of byte b, 0 when b stands in no group.
// Derived from KEY_GROUPS.
extern const std::array<std::uint8_t, 256> KEY_DIGIT;

// Folds `title` in place up to its end and returns the length of the folded
// title: the longest beginning whose bytes all have a non-zero table entry.
// Bytes behind that point are folded too but belong to no folded title.
std::size_t fold_title(char* title, std::size_t length);

// The folded title of `title`, as a new string.
std::string folded(std::string_view title);

// The digit string of `word` (one key digit 1..8 per byte, without the
// terminating 0), or std::nullopt — "no key digits" — when a byte stands in
// no group.
std::optional<std::string> key_digits(std::string_view word);

// The digit string of a title as the file stores it: folded first, then
// key_digits(); std::nullopt when the folded title has no key digits.
std::optional<std::string> title_digits(std::string_view title);

// The key digit of `word` at position p, or 0 when the word ends there.
// `word` must have key digits.
inline std::uint8_t digit_at(std::string_view word, std::size_t p) {
  return p < word.size() ? KEY_DIGIT[static_cast<unsigned char>(word[p])] : 0;
}

// The position of the first byte of a folded title that stands in no key
// group (a space, '-' or '.'), or std::nullopt when the title has key digits.
std::optional<std::size_t> first_keyless_byte(std::string_view word);

// True when `word`, typed to be looked up (Windows-1250), searches nothing:
// it folds to nothing because it is empty or its first character has no
// key ('3', '?', 'Á', or '?' standing for a letter Windows-1250 lacks).
// Such a word must not be looked up by its empty digit string: that is the
// key of the entries whose titles give no key digits ("3D", "4x4").
bool searches_nothing(std::string_view word);

// The phone keys ('2'..'9') a user types for a digit string (digit d -> key d+1).
std::string keys_from_digits(std::string_view digits);

// The digit string for typed phone keys '2'..'9'; std::nullopt for any other character.
std::optional<std::string> digits_from_keys(std::string_view keys);

}  // namespace xv::format
