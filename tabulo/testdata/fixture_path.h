// Where the tests find the Access fixture databases of this folder: under
// $XV_SOURCE_DIR when it is set, else under the source root the build was
// made from (the XV_SOURCE_DIR definition, from xv_test_code).
#pragma once

#include <cstdlib>
#include <string>

#ifndef XV_SOURCE_DIR
#error "XV_SOURCE_DIR must name the source root (link xv_test_code)"
#endif

namespace xv::tabulo {

inline std::string fixture(const std::string& name) {
  const char* root = std::getenv("XV_SOURCE_DIR");
  const std::string source = root != nullptr && *root != '\0' ? root : XV_SOURCE_DIR;
  return source + "/tabulo/testdata/" + name;
}

}  // namespace xv::tabulo
