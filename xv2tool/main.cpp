#include <iostream>
#include <string>
#include <vector>

#include "cli.h"
#include "terminal_text.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return xv::xv2tool::run_cli(args, std::cout, std::cerr, xv::xv2tool::terminal_codeset());
}
