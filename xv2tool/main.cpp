#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "xv2tool/cli.h"
#include "xv2tool/terminal_text.h"

int main(int argc, char** argv) {
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    return xv::xv2tool::run_cli(args, std::cout, std::cerr, xv::xv2tool::terminal_codeset());
  } catch (const std::bad_alloc&) {  // an unpacked file's temporary is removed by now
    std::cerr << "xv2tool: out of memory\n";
    return 1;
  }
}
