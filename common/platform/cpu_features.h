// What the processor offers beyond the instructions a build may assume, found
// once, at the first call. Code that has faster variants for some of these
// compiles them with __attribute__((target(...))) and picks one by this.
// Elsewhere than x86-64 (or without GCC's builtins) every feature is absent.
#pragma once

namespace xv::platform {

struct CpuFeatures {
  bool avx2 = false;
  bool avx512bw = false;  // with AVX-512F
  bool popcnt = false;
  bool bmi1 = false;  // TZCNT, BLSR
};

const CpuFeatures& cpu_features();

}  // namespace xv::platform
