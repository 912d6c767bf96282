// The warnings about records that had to be cut to fit a key index file, as
// lines of text ("keyindex: INPUT: record N: ..."), in the order the record
// loop meets them: the title's, then the text's; and the one about bytes
// after the last whole record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace xv::keyindex {

class RecordWarnings {
 public:
  explicit RecordWarnings(const std::string& input) : input_(input) {}

  // The line about the bytes after the last whole record of the input.
  std::string trailing_bytes(std::uint64_t bytes) const {
    return "keyindex: " + input_ + ": the last " + std::to_string(bytes) +
           " bytes hold no whole record and were ignored\n";
  }

  // Cuts `field` at its first NUL and to `limit` bytes, adding a line to
  // `out` for each cut.
  void fit(std::string& out, std::string_view& field, std::uint32_t declared, std::size_t limit,
           const char* what, std::uint32_t record) const {
    if (declared > limit) {
      warn(out, record, "%s of %u bytes cut to %zu bytes", what, declared, limit);
    }
    const std::size_t nul = field.find('\0');
    if (nul != std::string_view::npos) {
      warn(out, record, "%s cut at the NUL byte at position %zu", what, nul);
      field = field.substr(0, nul);
    }
  }

 private:
  template <typename... Args>
  void warn(std::string& out, std::uint32_t record, const char* format, Args... args) const {
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    out += "keyindex: " + input_ + ": record " + std::to_string(record) + ": " + text + "\n";
  }

  const std::string& input_;
};

}  // namespace xv::keyindex
