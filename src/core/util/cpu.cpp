/*
 * Finds the CPU's vector level once, caps it by the VANTREL_SIMD environment variable, and keeps
 * the result in one process-wide atomic. CpuSimdLevel reads that atomic and SetSimdLevelForTesting
 * overwrites it. A processor count that follows the process's affinity mask is also provided.
 */
#include "core/util/cpu.h"

#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace vantrel {
namespace {

SimdLevel DetectHardware() {
  __builtin_cpu_init();
  // AVX-512 is chosen only when all seven listed features are present; if any is missing, the AVX2
  // test runs next.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("fma") &&
      __builtin_cpu_supports("bmi2"))
    return SimdLevel::AVX512;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
      __builtin_cpu_supports("bmi2"))
    return SimdLevel::AVX2;
  return SimdLevel::Scalar;
}

SimdLevel Hardware() {
  static const SimdLevel level = DetectHardware();
  return level;
}

SimdLevel FromEnvironment(SimdLevel hw) {
  const char* cap = std::getenv("VANTREL_SIMD");
  if (!cap) return hw;
  SimdLevel want = hw;
  if (std::strcmp(cap, "scalar") == 0) want = SimdLevel::Scalar;
  else if (std::strcmp(cap, "avx2") == 0) want = SimdLevel::AVX2;
  else if (std::strcmp(cap, "avx512") == 0) want = SimdLevel::AVX512;
  // The variable can only lower the level: "avx512" on an AVX2-only CPU stays AVX2, and an unknown
  // value keeps the hardware level.
  return want < hw ? want : hw;
}

std::atomic<int>& Current() {
  // A function-local static is initialised once, safely across threads, so the environment is read
  // at the first call.
  static std::atomic<int> level{static_cast<int>(FromEnvironment(Hardware()))};
  return level;
}

}  // namespace

SimdLevel CpuSimdLevel() { return static_cast<SimdLevel>(Current().load(std::memory_order_relaxed)); }

void SetSimdLevelForTesting(SimdLevel level) {
  // The level is clamped only to what the CPU has, so a test cannot pick a kernel the CPU cannot
  // run; the environment cap is not applied here.
  if (level > Hardware()) level = Hardware();
  Current().store(static_cast<int>(level));
}

int LogicalProcessorCount() {
  cpu_set_t set;
  // The affinity mask counts only the CPUs this process may run on. If it fails,
  // hardware_concurrency is used instead, and 1 when that reports 0.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n ? static_cast<int>(n) : 1;
}

}  // namespace vantrel
