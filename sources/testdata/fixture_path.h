// Where the tests find their fixtures: under $XV_SOURCE_DIR when it is set,
// else under the source root the build was made from (the XV_SOURCE_DIR
// definition, from xv_test_code). The Access databases are Tabulo's
// (tabulo/testdata); the same rows in the other kinds of source are here.
#pragma once

#include <cstdlib>
#include <string>

#ifndef XV_SOURCE_DIR
#error "XV_SOURCE_DIR must name the source root (link xv_test_code)"
#endif

namespace xv::sources {

inline std::string source_root() {
  const char* root = std::getenv("XV_SOURCE_DIR");
  return root != nullptr && *root != '\0' ? root : XV_SOURCE_DIR;
}

// An Access fixture database (tabulo/testdata/README.md).
inline std::string access_fixture(const std::string& name) {
  return source_root() + "/tabulo/testdata/" + name;
}

// A fixture of this folder (sources/testdata/README.md).
inline std::string source_fixture(const std::string& name) {
  return source_root() + "/sources/testdata/" + name;
}

}  // namespace xv::sources
