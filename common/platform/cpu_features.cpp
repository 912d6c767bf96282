#include "common/platform/cpu_features.h"

namespace xv::platform {

const CpuFeatures& cpu_features() {
  static const CpuFeatures features = [] {
    CpuFeatures f;
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    f.avx2 = __builtin_cpu_supports("avx2");
    f.avx512bw = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    f.popcnt = __builtin_cpu_supports("popcnt");
    f.bmi1 = __builtin_cpu_supports("bmi");
#endif
    return f;
  }();
  return features;
}

}  // namespace xv::platform
