#pragma once
// Runtime CPU features for choosing a vector path. Each algorithm chooses in exactly one place,
// through PickKernel; setting VANTREL_SIMD=scalar (or avx2) in the environment caps the choice,
// which the tests use to compare a vector path with the scalar reference.
#include <type_traits>

namespace vantrel {

enum class SimdLevel { Scalar = 0, AVX2 = 1, AVX512 = 2 };

// Highest level both the CPU and the environment cap allow. Computed once.
SimdLevel CpuSimdLevel();
// Overrides the level for the rest of the process (tests); clamped to what the CPU has.
void SetSimdLevelForTesting(SimdLevel level);

// The one way a step picks its kernel: `avx512` where the level allows AVX-512, `avx2` where it
// allows AVX2, else `scalar`. A kernel is whatever the step calls: a function pointer, a table
// of them, a small struct. A step whose reference is a plain loop rather than a kernel passes
// nullptr as `scalar` and runs its loop when it gets null back.
template <typename K>
K PickKernel(std::type_identity_t<K> scalar, K avx2, std::type_identity_t<K> avx512) {
  const SimdLevel level = CpuSimdLevel();
  return level >= SimdLevel::AVX512 ? avx512 : level >= SimdLevel::AVX2 ? avx2 : scalar;
}
// A step with no AVX-512 form: its AVX2 kernel serves that level too.
template <typename K>
K PickKernel(std::type_identity_t<K> scalar, K avx2) {
  return PickKernel<K>(scalar, avx2, avx2);
}

// Logical processors available to this process (at least 1).
int LogicalProcessorCount();

}  // namespace vantrel
