// Looking through text for bytes beyond ASCII and checking that it is UTF-8,
// 16 bytes at a time over runs of ASCII (SSE2 on x86-64, 8-byte words
// elsewhere), for whole blocks of lines.
#pragma once

#include <cstddef>
#include <string_view>

namespace xv::linepack {

// The offset of the first byte beyond ASCII (0x80-0xFF) in `text`, or its
// size when there is none.
std::size_t ascii_prefix(std::string_view text);

// Whether `text` is well-formed UTF-8: the same answer as xv::is_utf8, with
// the runs of ASCII between the other characters skipped in bulk.
bool is_utf8_text(std::string_view text);

}  // namespace xv::linepack
