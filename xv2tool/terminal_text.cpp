#include "xv2tool/terminal_text.h"

#include <iconv.h>

#include <cerrno>
#include <string>

#include "common/cp1250.h"
#include "common/platform/terminal.h"

namespace xv::xv2tool {
namespace {

// `utf8` in `codeset` through iconv, '?' for a character it lacks; the
// UTF-8 itself when iconv does not know the character set.
std::string convert(const std::string& utf8, std::string_view codeset) {
  const iconv_t cd = ::iconv_open(std::string(codeset).c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string out;
  char buffer[256];
  std::size_t at = 0;
  while (at < utf8.size()) {
    char* in = const_cast<char*>(utf8.data() + at);
    std::size_t in_left = utf8.size() - at;
    char* to = buffer;
    std::size_t to_left = sizeof buffer;
    const std::size_t done = ::iconv(cd, &in, &in_left, &to, &to_left);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    at = utf8.size() - in_left;
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // A character the set lacks (or one iconv refuses): '?' in its place.
    out += '?';
    char32_t code_point;
    const std::size_t length = decode_utf8(utf8, at, code_point);
    at += length == 0 ? 1 : length;
  }
  ::iconv_close(cd);
  return out;
}

}  // namespace

std::string text_for_terminal(std::string_view cp1250, std::string_view codeset) {
  const std::string name = platform::codeset_key(codeset);
  if (name == "CP1250" || name == "WINDOWS1250") return std::string(cp1250);
  std::string utf8;
  cp1250_to_utf8(cp1250, utf8);
  if (platform::codeset_takes_utf8(codeset)) return utf8;
  return convert(utf8, codeset);
}

}  // namespace xv::xv2tool
