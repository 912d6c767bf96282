#include "common/platform/terminal.h"

#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <string>

namespace xv::platform {

bool locale_takes_utf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  std::string codeset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) codeset = ::nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, previous.c_str());
  // "UTF-8", "utf8" -> "UTF8": letters and digits only, upper case.
  std::string name;
  for (const char c : codeset) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return name.empty() || name == "UTF8" || name == "ANSIX341968" || name == "ASCII" ||
         name == "USASCII";
}

}  // namespace xv::platform
