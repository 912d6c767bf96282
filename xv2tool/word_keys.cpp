/*
 * Turns a typed word into phone-key digits. It converts the UTF-8 word to Windows-1250, folds it
 * as titles are folded, then checks and keys the folded bytes. Each stop is reported as a
 * character and a 1-based column counted in characters. The helpers walk the UTF-8 string one
 * character at a time to turn byte offsets and indices back into columns and characters.
 */
#include "xv2tool/word_keys.h"

#include "common/cp1250.h"
#include "format/folding.h"

namespace xv::xv2tool {
namespace {

// The length of the character at utf8[i]: a malformed byte counts as one.
std::size_t character_length(std::string_view utf8, std::size_t i) {
  char32_t code_point;
  const std::size_t length = decode_utf8(utf8, i, code_point);
  return length == 0 ? 1 : length;
}

// The characters before byte `offset` of `utf8`.
std::size_t characters_before(std::string_view utf8, std::size_t offset) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < offset; i += character_length(utf8, i)) ++count;
  return count;
}

// The character at 0-based position `index`, as its UTF-8 bytes.
std::string_view character_at(std::string_view utf8, std::size_t index) {
  std::size_t i = 0;
  for (; index > 0 && i < utf8.size(); --index) i += character_length(utf8, i);
  return i < utf8.size() ? utf8.substr(i, character_length(utf8, i)) : std::string_view();
}

}  // namespace

WordKeys word_keys(std::string_view utf8) {
  WordKeys keys;
  std::string cp1250;
  const Utf8ToCp1250Result converted = utf8_to_cp1250(utf8, cp1250);
  if (converted.malformed > 0) {
    // For "żó\xC5", 'ż' and 'ó' take two bytes each, so first_malformed is 4, two characters come
    // before it, and the column is 3.
    keys.stop_column = characters_before(utf8, converted.first_malformed) + 1;
    keys.status =
        Status::usage("the word is not valid UTF-8 at column " + std::to_string(keys.stop_column));
    return keys;
  }
  if (format::searches_nothing(cp1250)) {
    keys.stop = character_at(utf8, 0);
    keys.stop_column = utf8.empty() ? 0 : 1;
    keys.status = Status::not_found(
        utf8.empty() ? std::string("nothing searched: the word is empty")
                     : "nothing searched: the word \"" + std::string(utf8) + "\" begins with '" +
                           keys.stop + "', which has no key");
    return keys;
  }
  // One Windows-1250 byte per character: a byte's index is its column - 1.
  const std::string folded = format::folded(cp1250);
  cp1250_to_utf8(folded, keys.searched);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    // A kept character with digit 0 lies on no key, such as the space in "a b" (column 2). It is a
    // usage error rather than a shorter search.
    if (format::digit_at(folded, i) == 0) {
      keys.stop = character_at(utf8, i);
      keys.stop_column = i + 1;
      keys.status =
          Status::usage("the word \"" + std::string(utf8) + "\" cannot be typed: '" + keys.stop +
                        "' at column " + std::to_string(i + 1) + " is on no phone key");
      return keys;
    }
  }
  keys.digits = format::key_digits(folded).value_or("");
  // Folding ends early at a character it does not keep, which leaves folded shorter; the character
  // at index folded.size() is the one that ended it. For example, "naïve" folds to "na" and stops
  // at 'ï', column 3.
  if (folded.size() < cp1250.size()) {
    keys.stop = character_at(utf8, folded.size());
    keys.stop_column = folded.size() + 1;
  }
  return keys;
}

std::string describe_search(const WordKeys& keys) {
  std::string shown_keys;
  for (const char key : format::keys_from_digits(keys.digits)) {
    if (!shown_keys.empty()) shown_keys += '-';
    shown_keys += key;
  }
  return "searched '" + keys.searched + "', keys " +
         (shown_keys.empty() ? std::string("(none)") : shown_keys) + ": the word ends at '" +
         keys.stop + "', which has no key (column " + std::to_string(keys.stop_column) + ")";
}

}  // namespace xv::xv2tool
