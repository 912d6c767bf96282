/*
 * Works out where a typed word stands on the phone and puts the answer into words. find_word
 * converts the UTF-8 word to Windows-1250 character by character and folds it. It then tries each
 * case in turn: no keys at all, no key digits, and then the list for its digits, checked for the
 * exact title, a dropped duplicate named by the `unreachable` entries, and a title that folds
 * alike. describe reads only the WordPlace fields its kind sets, plus the view for the kept
 * record's title.
 */
#include "xv2view/core/word_search.h"

#include <vector>

#include "common/cp1250.h"
#include "format/folding.h"
#include "xv2view/core/unreachable_report.h"

namespace xv::xv2view {
namespace {

// Decodes UTF-8 into code points; a malformed byte stands for itself.
std::u32string code_points(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the count of continuation bytes. For C3 B3, extra is 1, c starts as C3 &
    // 1F = 03 and becomes (03 << 6) | 33 = F3.
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    std::size_t k = 1;
    // The loop stops at the end of input, so a truncated sequence keeps the bits it has and `i`
    // moves past only the bytes read.
    for (; k <= static_cast<std::size_t>(extra) && i + k < utf8.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    out += c;
    i += k;
  }
  return out;
}

// The index of the first candidate that satisfies `matches`.
template <typename Match>
std::optional<std::size_t> find_in(const format::Candidates& list, Match matches) {
  // The first match is the earliest place in the list, which is the number of presses of "next" it
  // takes.
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    if (matches(list.entries[i])) return i;
  }
  return std::nullopt;
}

}  // namespace

WordPlace find_word(const format::KeyIndexView& view, std::string_view utf8_word,
                    std::span<const format::UnreachableEntry> unreachable) {
  WordPlace place;
  const std::u32string characters = code_points(utf8_word);
  // An empty word returns the default, Kind::empty.
  if (characters.empty()) return place;
  std::string word;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    // `i` counts characters, not bytes, so for "aleж" the position is 3, printed as character 4.
    const int byte = cp1250_from_code_point(characters[i]);
    if (byte < 0) {
      place.kind = WordPlace::Kind::not_cp1250;
      place.character = characters[i];
      place.character_position = i;
      return place;
    }
    word += static_cast<char>(byte);
  }

  const std::string folded = format::folded(word);
  // This test uses the unfolded word, and `character` is always the word's first character.
  if (format::searches_nothing(word)) {
    place.kind = WordPlace::Kind::no_keys;
    place.character = characters[0];
    // Titles that fold to nothing are kept under no keys at all.
    const format::Candidates none = format::find_exact(view, "");
    if (const auto i =
            find_in(none, [&](const format::IndexRecord& r) { return r.title == word; })) {
      place.record = none.entries[*i].record_number;
      place.in_dictionary = true;
      place.position = *i;
      place.list_size = none.entries.size();
    }
    return place;
  }
  const std::optional<std::string> digits = format::key_digits(folded);
  // A record holding exactly this title that the phone leaves out.
  const auto unreachable_record = [&](format::UnreachableEntry::Reason reason) {
    for (const format::UnreachableEntry& u : unreachable) {
      const auto record = view.record(u.record);
      if (u.reason == reason && record && record->title == word) return &u;
    }
    return static_cast<const format::UnreachableEntry*>(nullptr);
  };
  if (!digits) {
    // Folding keeps the bytes up to the first keyless one, so positions match.
    const std::size_t at = format::first_keyless_byte(folded).value_or(0);
    place.kind = WordPlace::Kind::no_key_digits;
    place.character = characters[at];
    place.character_position = at;
    if (const auto* u = unreachable_record(format::UnreachableEntry::Reason::no_key_digits)) {
      place.record = u->record;
      place.in_dictionary = true;
    }
    return place;
  }

  place.keys = format::keys_from_digits(*digits);
  // Each character is one byte of `word`, so folded.size() indexes the first character folding
  // left out: "kot1" folds to "kot", so the cut is at index 3, the "1".
  if (folded.size() < word.size()) {  // one byte per character
    place.cut_character = characters[folded.size()];
    place.cut_position = folded.size();
  }
  const format::Candidates list = format::find_exact(view, *digits);
  place.list_size = list.entries.size();
  // Returns a copy of `place`; the dropped-duplicate branch ignores that copy and goes on changing
  // `place`.
  const auto show = [&](WordPlace::Kind kind, std::size_t i) {
    place.kind = kind;
    place.position = i;
    place.title = std::string(list.entries[i].title);
    place.record = list.entries[i].record_number;
    place.in_dictionary = true;
    return place;
  };
  // The exact title is tried first, so it wins over an entry that only folds alike, even one
  // earlier in the list.
  if (const auto i = find_in(list, [&](const format::IndexRecord& r) { return r.title == word; })) {
    return show(WordPlace::Kind::listed, *i);
  }
  // This applies only when the kept record is known and is in this list; otherwise the search
  // falls through to listed_as.
  if (const auto* u = unreachable_record(format::UnreachableEntry::Reason::dropped_duplicate);
      u != nullptr && u->kept_record) {
    const auto i = find_in(
        list, [&](const format::IndexRecord& r) { return r.record_number == u->kept_record; });
    if (i) {
      show(WordPlace::Kind::dropped_duplicate, *i);
      place.kept = *u->kept_record;
      // `position` stays the kept record's place, while `record` is changed to the dropped one.
      place.record = u->record;
      place.in_dictionary = true;
      return place;
    }
  }
  // Any listed title with the same folded form: "Kot" is found as record 5 "kot".
  if (const auto i = find_in(
          list, [&](const format::IndexRecord& r) { return format::folded(r.title) == folded; })) {
    return show(WordPlace::Kind::listed_as, *i);
  }
  // not_found keeps `keys`, `list_size` and the cut fields for its answer.
  place.kind = WordPlace::Kind::not_found;
  return place;
}

std::string describe(const format::KeyIndexView& view, std::string_view utf8_word,
                     const WordPlace& place) {
  std::string word = "\"";  // appended piece by piece: GCC 12 at -O3 warns about "x" + s
  word.append(utf8_word).append("\"");
  const auto utf8_of = [](char32_t c) {
    std::string out;
    // A character is written as UTF-8 through its Windows-1250 byte.
    if (const int byte = cp1250_from_code_point(c); byte >= 0) {
      cp1250_to_utf8(std::string(1, static_cast<char>(byte)), out);
    } else {
      out = "U+" + std::to_string(static_cast<std::uint32_t>(c));
    }
    return out;
  };
  // 0 means no character was set, giving an empty string.
  const std::string character = place.character != 0 ? utf8_of(place.character) : std::string();
  // B2B: "typed as 2 only: the phone's folding ends the word at "2" (character 2)".
  const std::string cut = place.cut_character == 0
                              ? std::string()
                              : "; typed as " + place.keys +
                                    " only: the phone's folding ends the word at \"" +
                                    utf8_of(place.cut_character) + "\" (character " +
                                    std::to_string(place.cut_position + 1) + ")";
  // With position 1, list_size 2 and keys 253 this gives "entry 2 of 2 on keys 253: press "next" 1
  // time". `cut` is appended here for the listed kinds, and not_found appends it itself.
  const auto presses = [&] {
    const std::string where = "entry " + std::to_string(place.position + 1) + " of " +
                              std::to_string(place.list_size) + " on keys " + place.keys;
    if (place.position == 0) return where + ": the first, no press of \"next\"" + cut;
    return where + ": press \"next\" " + std::to_string(place.position) +
           (place.position == 1 ? " time" : " times") + cut;
  };
  switch (place.kind) {
    case WordPlace::Kind::empty:
      return {};
    case WordPlace::Kind::not_cp1250:
      return word + " cannot be written in Windows-1250: character " +
             std::to_string(place.character_position + 1) + " is not in the code page";
    case WordPlace::Kind::no_keys: {
      std::string s = word + " has no keys: its first character \"" + character +
                      "\" is on no key, so it searches nothing";
      // A record found under no keys is always one the phone cannot reach.
      if (place.in_dictionary)
        s += "; it is record " + std::to_string(place.record) + ", which the phone cannot reach";
      return s;
    }
    case WordPlace::Kind::no_key_digits: {
      std::string s = word + " cannot be typed on the phone: \"" + character + "\" (character " +
                      std::to_string(place.character_position + 1) + ") is on no key";
      if (place.in_dictionary) s += "; it is record " + std::to_string(place.record);
      return s;
    }
    case WordPlace::Kind::listed:
      return word + ": " + presses();
    case WordPlace::Kind::listed_as: {
      std::string title;
      cp1250_to_utf8(place.title, title);
      return "no entry " + word + "; \"" + title + "\" folds alike: " + presses();
    }
    case WordPlace::Kind::dropped_duplicate:
      return word + " (record " + std::to_string(place.record) +
             ") is a dropped duplicate: the phone lists record " + std::to_string(place.kept) +
             " \"" + title_utf8(view, place.kept) + "\" in its place, " + presses();
    case WordPlace::Kind::not_found:
      return "no entry " + word + " on keys " + place.keys + " (" +
             std::to_string(place.list_size) + (place.list_size == 1 ? " entry" : " entries") +
             " there)" + cut;
  }
  // Reached only for a value outside the enumerators.
  return {};
}

}  // namespace xv::xv2view
