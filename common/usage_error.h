// The words every program prints on stderr when its command line is wrong:
//
//   PROGRAM: WHAT IS WRONG
//   Try 'PROGRAM --help'.
//
// (xv2tool names its command too: "Try 'xv2tool lookup --help'."). Each
// program keeps its own exit status for a usage error.
#pragma once

#include <string>
#include <string_view>

namespace xv {

// The two lines above, each ending in "\n". `command` is empty for the
// program as a whole.
std::string usage_error_text(std::string_view program, std::string_view message,
                             std::string_view command = {});

}  // namespace xv
