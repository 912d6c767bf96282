// StarDict dictionaries: NAME.ifo, NAME.idx (or NAME.idx.gz) and NAME.dict.dz
// (dictzip) or NAME.dict.
//
// The .ifo is text: the line "StarDict's dict ifo file", then KEY=VALUE
// lines: version (2.4.2, or 3.0.0 which allows idxoffsetbits=64), wordcount
// and idxfilesize (both required), sametypesequence, bookname, author, ...
// The .idx holds, per word: the word (UTF-8, ending in a NUL), the offset of
// its data in the .dict (32 or 64 bits, big-endian) and its length (32 bits).
// The data is a sequence of fields, each a type letter and its value: a
// lower-case type is text ending in a NUL, an upper-case one binary data
// after a 32-bit big-endian length. With sametypesequence the type letters
// are left out of the data (they are the sequence's) and so is the last
// field's NUL or length (the field runs to the end of the data).
//
// Text fields make the definition, one per line: m (text), l (text in the
// dictionary's own encoding; read as ISO 8859-1 when it is not UTF-8), t
// (phonetics, shown in brackets), g (Pango markup), h (HTML), x (XDXF),
// k (XML) reduced to their text (markup.h), y, w, n and other lower-case
// types as text; r (resource lists) and binary fields are left out.
#pragma once

#include <string>

#include "common/status.h"
#include "sources/formats/entry.h"

namespace xv::sources {

// Calls `on_entry` for every word of the .idx in its order; `info` (when not
// null) gets the .ifo's fields in their order.
Status read_stardict(const std::string& ifo_path, const EntryFn& on_entry, DictInfo* info);

}  // namespace xv::sources
