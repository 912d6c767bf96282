// linepack [INPUT [OUTPUT]]: a two-lines-per-entry text dictionary into a
// packed dictionary (.xv1); see options.h and run.h.
#include <iostream>

#include "linepack/options.h"
#include "linepack/run.h"

int main(int argc, char** argv) {
  const auto parsed = xv::linepack::parse_options(xv::arguments_after_program(argc, argv));
  return xv::linepack::run(parsed, std::cout, std::cerr);
}
