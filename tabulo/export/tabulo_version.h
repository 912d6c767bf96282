#pragma once
// The program's version, shown by --version and in the window caption.

namespace xv::tabulo {

inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;

}  // namespace xv::tabulo
