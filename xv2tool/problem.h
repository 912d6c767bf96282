// A fault found in a key index file, with the file offset where it lies.
#pragma once

#include <cstdint>
#include <string>

namespace xv::xv2tool {

struct Problem {
  std::uint64_t offset = 0;
  std::string message;
};

}  // namespace xv::xv2tool
