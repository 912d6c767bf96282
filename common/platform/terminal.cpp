#include "common/platform/terminal.h"

#include <langinfo.h>

#include <cctype>
#include <clocale>

namespace xv::platform {

std::string locale_codeset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  std::string codeset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) codeset = ::nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, previous.c_str());
  return codeset;
}

std::string codeset_key(std::string_view codeset) {
  std::string key;
  for (const char c : codeset) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return key;
}

bool codeset_takes_utf8(std::string_view codeset) {
  const std::string key = codeset_key(codeset);
  return key.empty() || key == "UTF8" || key == "ANSIX341968" || key == "ASCII" || key == "USASCII";
}

bool locale_takes_utf8() { return codeset_takes_utf8(locale_codeset()); }

}  // namespace xv::platform
