#include "linepack/diagnostics.h"

#include <cstring>

#include "format/key_index.h"

namespace xv::linepack {
namespace {

std::string at_line(const std::string& input, std::uint64_t line) {
  return input + ":" + std::to_string(line) + ": ";
}

const char* kind_name(PackWarning::Kind kind) {
  switch (kind) {
    case PackWarning::Kind::long_title:
      return "over-long titles";
    case PackWarning::Kind::long_text:
      return "over-long texts";
    case PackWarning::Kind::nul_byte:
      return "lines with a NUL byte";
    case PackWarning::Kind::missing_text:
      return "titles without a text line";
    case PackWarning::Kind::utf8_bom:
      return "byte order marks";
    case PackWarning::Kind::end_mark:
      return "end-of-file marks";
    case PackWarning::Kind::utf8_text:
      return "UTF-8 notes";
  }
  return "warnings";
}

}  // namespace

std::string describe_warning(const std::string& input, const PackWarning& warning) {
  const std::string where = at_line(input, warning.line) + "warning: ";
  switch (warning.kind) {
    case PackWarning::Kind::long_title:
      return where + "title of " + std::to_string(warning.size) + " bytes, over the " +
             std::to_string(format::kMaxTitleLength) +
             " a key index holds; written whole, keyindex will cut it";
    case PackWarning::Kind::long_text:
      return where + "text of " + std::to_string(warning.size) + " bytes, over the " +
             std::to_string(format::kMaxTextLength) +
             " a key index holds; written whole, keyindex will cut it";
    case PackWarning::Kind::nul_byte:
      return where + "NUL byte in the line; written as data, keyindex ends the field there";
    case PackWarning::Kind::missing_text:
      return where + "the last title has no text line; written with an empty text";
    case PackWarning::Kind::utf8_bom:
      return where +
             "the input starts with a UTF-8 byte order mark; "
             "if the file is UTF-8, run again with --from-utf8";
    case PackWarning::Kind::end_mark:
      return where + "an end-of-file mark (byte 0x1A) ends the input here; the " +
             std::to_string(warning.size) + (warning.size == 1 ? " byte" : " bytes") + " (" +
             std::to_string(warning.lines) + (warning.lines == 1 ? " line" : " lines") +
             ") after it " + (warning.size == 1 ? "was" : "were") + " ignored";
    case PackWarning::Kind::utf8_text:
      return where + "the input is UTF-8 (\"" + warning.text +
             "\" is its first line with letters beyond ASCII) but was packed byte for byte as "
             "Windows-1250; run again with --from-utf8 to convert it";
  }
  return where + "unknown warning";
}

Status malformed_utf8_error(const std::string& input, std::uint64_t line, std::uint64_t column) {
  return Status::bad_input(input + ":" + std::to_string(line) + ":" + std::to_string(column) +
                           ": error: malformed UTF-8; is the file in Windows-1250? Then run "
                           "without --from-utf8");
}

Status line_too_long_error(const std::string& input, std::uint64_t line) {
  return Status::bad_input(at_line(input, line) +
                           "error: line too long for a packed record (over 4294967295 bytes)");
}

Status line_over_limit_error(const std::string& input, std::uint64_t line, std::size_t limit) {
  return Status::bad_input(at_line(input, line) + "error: line longer than " +
                           std::to_string(limit) + " bytes; is it a text dictionary?");
}

Status utf16_error(const std::string& input, std::string_view bom) {
  const std::string mark = bom == "\xFF\xFE" ? "FF FE" : "FE FF";
  return Status::bad_input(
      input + ": error: the input is UTF-16 (it starts with the byte order mark " + mark +
      "), which linepack does not read; convert it to UTF-8 and pack that with --from-utf8, "
      "e.g.: iconv -f UTF-16 -t UTF-8 " +
      input + " > " + input + ".utf8 && linepack --from-utf8 " + input + ".utf8");
}

std::optional<std::string> describe_substitutions(const PackResult& result) {
  if (result.substitutions == 0) return std::nullopt;
  const bool one = result.substitutions == 1;
  return std::to_string(result.substitutions) + (one ? " character" : " characters") +
         " outside Windows-1250 " + (one ? "was" : "were") + " written as '?' (the first on line " +
         std::to_string(result.first_substitution_line) + ")";
}

std::optional<std::string> WarningLimiter::take(const PackWarning& warning) {
  const auto kind = static_cast<std::size_t>(warning.kind);
  if (counts_[kind]++ >= per_kind_) return std::nullopt;
  return describe_warning(input_, warning);
}

std::vector<std::string> WarningLimiter::summary() const {
  std::vector<std::string> lines;
  for (std::size_t kind = 0; kind < kKinds; ++kind) {
    if (counts_[kind] <= per_kind_) continue;
    lines.push_back(input_ + ": warning: " + std::to_string(counts_[kind] - per_kind_) + " more " +
                    kind_name(static_cast<PackWarning::Kind>(kind)) + " not shown (" +
                    std::to_string(counts_[kind]) + " in all)");
  }
  return lines;
}

}  // namespace xv::linepack
