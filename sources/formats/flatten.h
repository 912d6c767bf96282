// A dictionary definition made one line, the form a packed record's text
// takes: every line trimmed, runs of white space made one space, empty
// lines dropped, the lines joined with " | ", and a first line that only
// repeats the headword dropped (dictionary entries often begin with it).
#pragma once

#include <string>
#include <string_view>

namespace xv::sources {

// `text` is UTF-8; lines end with LF, CR LF or CR. White space is ASCII
// (space, tab, vertical tab, form feed). The headword is compared after the
// same trimming and collapsing.
std::string flatten_definition(std::string_view text, std::string_view headword);

// One line made as above: trimmed, runs of white space made one space.
std::string collapse_white_space(std::string_view line);

}  // namespace xv::sources
