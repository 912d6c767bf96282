// The dictionary label as typed on the command line, and the bytes stored in
// the header. Text in a key index file is Windows-1250, so a label that is
// valid UTF-8 and holds a character beyond ASCII (typed in a UTF-8
// terminal) is converted to Windows-1250 before it is stored and measured:
// "ŁÓDŹ-PL" becomes the 7 bytes A3 D3 44 8F 2D 50 4C. Any other label (ASCII,
// or bytes that are not UTF-8, such as a label already in Windows-1250) is
// stored byte for byte.
#pragma once

#include <string>
#include <string_view>

#include "common/status.h"

namespace xv::keyindex {

struct HeaderLabel {
  std::string bytes;       // what goes into the header's label field
  Status status;           // why the label cannot be stored (bad_input), or ok
  bool converted = false;  // the label was UTF-8 and was converted
};

// The label to store for `typed`. A converted label that holds a character
// Windows-1250 lacks, or that is longer than the label field holds, is an
// error naming the character or the length in characters. (The length of a
// label stored byte for byte is checked by convert_dictionary.)
HeaderLabel header_label(std::string_view typed);

}  // namespace xv::keyindex
