// Where the tests find the Access fixture databases of this folder: under
// $XV_SOURCE_DIR when it is set, else where the build found the sources.
#pragma once

#include <cstdlib>
#include <string>

#ifndef TABULO_TESTDATA_DIR
#error "TABULO_TESTDATA_DIR must name the tabulo/testdata folder"
#endif

namespace xv::tabulo {

inline std::string fixture(const std::string& name) {
  const char* root = std::getenv("XV_SOURCE_DIR");
  const std::string folder =
      root != nullptr && *root != '\0' ? std::string(root) + "/tabulo/testdata" : TABULO_TESTDATA_DIR;
  return folder + "/" + name;
}

}  // namespace xv::tabulo
