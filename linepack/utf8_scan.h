// Looking through text for bytes beyond ASCII and checking that it is UTF-8,
// many bytes at a time, for whole blocks of lines.
#pragma once

#include <cstddef>
#include <string_view>

namespace xv::linepack {

// The offset of the first byte beyond ASCII (0x80-0xFF) in `text`, or its
// size when there is none.
std::size_t ascii_prefix(std::string_view text);

// Whether `text` is well-formed UTF-8: the same answer as xv::is_utf8, 32
// bytes at a time by AVX2 where the processor has it, else with the runs of
// ASCII between the other characters skipped in bulk.
bool is_utf8_text(std::string_view text);

// The same without AVX2, as on processors without it; for tests.
bool is_utf8_text_baseline(std::string_view text);

}  // namespace xv::linepack
