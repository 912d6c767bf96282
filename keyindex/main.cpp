// keyindex LABEL BASENAME [LABEL BASENAME ...]: packed dictionaries
// (BASENAME.xv1) into key index files (BASENAME.xv2); see run.h.
#include <iostream>

#include "keyindex/options.h"
#include "keyindex/run.h"

int main(int argc, char** argv) {
  if (argc <= 1) return argc;  // nothing given: nothing printed, nothing touched
  const auto parsed = xv::keyindex::parse_options(xv::arguments_after_program(argc, argv));
  return xv::keyindex::run(parsed, std::cout, std::cerr);
}
