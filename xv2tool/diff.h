// xv2tool diff: what changed between two versions of a dictionary, as lines
// for a terminal or a script.
//
//   +<TAB>TITLE<TAB>TEXT              an entry added
//   -<TAB>TITLE<TAB>TEXT              an entry removed
//   ~<TAB>TITLE<TAB>OLD<TAB>NEW       an entry whose text changed
//   KEYS<TAB>OLD LIST → NEW LIST      with --keys: a key sequence listing differently
//   added A, removed R, changed C; K key sequences list differently
//
// Entries in the new file's order, the removed ones after them in the old
// file's order; key sequences in digit order; the summary line last (alone
// with --summary). Exit status as diff(1): 0 the same, 1 different, 2 a file
// that cannot be read or is not sound.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace xv::xv2tool {

inline constexpr int kDiffSame = 0;
inline constexpr int kDiffDifferent = 1;
inline constexpr int kDiffTrouble = 2;

struct DiffOptions {
  std::string old_file;
  std::string new_file;
  bool summary = false;  // the summary line alone
  bool keys = false;     // also compare the candidate list of every key sequence
  bool raw = false;      // titles and texts as their Windows-1250 bytes
};

// `codeset` is the terminal's character set (terminal_text.h): titles and
// texts are shown in it, with a tab, line end or backslash escaped, unless
// options.raw.
int run_diff(const DiffOptions& options, std::ostream& out, std::ostream& err,
             std::string_view codeset);

}  // namespace xv::xv2tool
