// dictd dictionaries: NAME.index beside NAME.dict.dz (dictzip) or NAME.dict.
//
// Each line of the index is "HEADWORD<TAB>OFFSET<TAB>LENGTH", optionally
// followed by "<TAB>ORIGINAL" (indexes made to keep the original headword).
// OFFSET and LENGTH are numbers in base 64 written most significant digit
// first with the digits A-Z a-z 0-9 + /, and locate the entry's text in the
// .dict. Entries named 00-database-... (or 00database..., their form in an
// index that drops punctuation) describe the dictionary instead of holding
// a word.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/status.h"
#include "sources/formats/entry.h"

namespace xv::sources {

// Reads the index `index_path` (NAME.index) and the text beside it, calling
// `on_entry` for every entry in the index's order except the 00-database
// ones, which go to `info` (when not null). Headwords and definitions are
// UTF-8 (a dictionary that is not is read as ISO 8859-1).
//
// Indexes made without all characters hold a search key in place of the
// headword: lower case, punctuation dropped ("a r man" for "A & R man",
// nothing for ";"). The entry's text begins with the headword as written,
// so when the key is not found there as it stands, the headword is the
// longest run of whole words at the start of the text's first line that
// reduces to the key; when none does, the key itself.
Status read_dictd(const std::string& index_path, const EntryFn& on_entry, DictInfo* info);

// A number in dictd's base 64, or nothing when `digits` is empty, holds
// another character or exceeds 64 bits.
std::optional<std::uint64_t> decode_dictd_number(std::string_view digits);

// The search key dictd makes of a headword: lower case, letters, digits and
// spaces only, runs of spaces made one, trimmed.
std::string dictd_search_key(std::string_view headword);

}  // namespace xv::sources
