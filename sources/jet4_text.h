// The text of an Access 2000 (Jet 4) database as libmdb converts it to
// UTF-8 (mdb_unicode2ascii with its default character set), for the texts
// it converts without a fault, made without iconv.
#pragma once

#include <cstddef>
#include <string>

namespace xv::sources {

// Appends the UTF-8 form of the stored text to `out`: the compressed form
// (FF FE, then one-byte characters and UCS-2 code units, each 0 byte
// switching between the two, as libmdb reads it) or plain UCS-2, with no
// U+0000, no surrogate and no odd byte left over. False, leaving `out` as
// it was, for anything else: libmdb is then the one to convert it.
// `characters`, when given, is set to the number of characters appended.
bool jet4_text_to_utf8(const unsigned char* text, std::size_t length, std::string& out,
                       std::size_t* characters = nullptr);

// Whether jet4_text_to_utf8 takes the stored text; `characters` is set to
// the number of characters it would append.
bool jet4_text_is_plain(const unsigned char* text, std::size_t length, std::size_t& characters);

// Appends the Windows-1250 form of a stored text that jet4_text_is_plain
// takes, the same bytes utf8_to_cp1250 makes of its UTF-8 form, without
// making that; returns the number of characters written as '?' (outside
// the code page). Of a text that is not plain it appends what it read
// before the fault.
std::size_t jet4_text_to_cp1250(const unsigned char* text, std::size_t length, std::string& out);

}  // namespace xv::sources
