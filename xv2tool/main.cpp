// xv2tool COMMAND ...: reads key index files (.xv2) back; see run.h.
#include <iostream>

#include "common/options.h"
#include "common/platform/terminal.h"
#include "xv2tool/run.h"

int main(int argc, char** argv) {
  auto parsed = xv::xv2tool::parse_options(xv::arguments_after_program(argc, argv));
  parsed.options.codeset = xv::platform::locale_codeset();
  return xv::xv2tool::run(parsed, std::cout, std::cerr);
}
