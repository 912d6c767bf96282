// Text as an Access 2000+ (Jet 4) file stores it: UTF-16LE, or, after the
// mark FF FE, "Unicode compression": one byte per character (U+0001-U+00FF)
// with a 0 byte switching to two-byte UTF-16LE units and back.
#pragma once

#include <cstddef>
#include <string_view>

namespace xv::sources {

// The UTF-16 surrogates of a stored value: each pair is one character
// outside the Basic Multilingual Plane (an emoji, say); a surrogate without
// its partner is a damaged character. libmdb's conversion turns every
// surrogate into a '?' of its own, so a pair comes out as "??".
struct Surrogates {
  std::size_t pairs = 0;
  std::size_t lone = 0;
};

Surrogates count_surrogates(std::string_view stored);

}  // namespace xv::sources
