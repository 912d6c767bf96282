/*
 * Turns a dictionary label as typed into the bytes for the header. A label that is well-formed
 * UTF-8 with at least one byte of 0x80 or above is converted to Windows-1250, then checked for
 * characters the code page lacks and for length. Any other label is copied as typed, with an ok
 * status.
 */
#include "keyindex/label.h"

#include <algorithm>

#include "common/cp1250.h"
#include "format/key_index.h"

namespace xv::keyindex {
namespace {

// Whether `s` is well-formed UTF-8 with at least one character beyond ASCII.
bool is_utf8_beyond_ascii(std::string_view s) {
  const bool beyond_ascii =
      std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return beyond_ascii && is_utf8(s);
}

// The first character of `utf8` (well-formed) that Windows-1250 lacks.
std::string_view first_unmapped(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t code_point;
    const std::size_t length = decode_utf8(utf8, i, code_point);
    if (cp1250_from_code_point(code_point) < 0) return utf8.substr(i, length);
    i += length;
  }
  return {};
}

}  // namespace

HeaderLabel header_label(std::string_view typed) {
  HeaderLabel label;
  // ASCII labels and labels that are not UTF-8 both take this path, so a label already in
  // Windows-1250 keeps its bytes, and its length is not checked here.
  if (!is_utf8_beyond_ascii(typed)) {
    label.bytes = typed;
    return label;
  }
  label.converted = true;
  const Utf8ToCp1250Result result = utf8_to_cp1250(typed, label.bytes);
  std::string quoted = "\"";
  quoted.append(typed).append("\"");
  // Unmapped characters are checked before length, so a label that has both faults is reported for
  // the character. The length message counts characters, not bytes.
  if (result.substitutions > 0) {
    label.status = Status::bad_input(
        "dictionary label " + quoted + ": '" + std::string(first_unmapped(typed)) +
        "' has no Windows-1250 form, the code page of key index files");
  } else if (label.bytes.size() > format::kMaxLabelLength) {
    label.status = Status::bad_input(
        "dictionary label " + quoted + " is " + std::to_string(result.characters) +
        " characters long; at most " + std::to_string(format::kMaxLabelLength) + " fit the header");
  }
  return label;
}

}  // namespace xv::keyindex
