#pragma once
// Runtime CPU features for choosing a vector path. Each algorithm asks here in exactly one
// place; setting VANTREL_SIMD=scalar (or avx2) in the environment caps the choice, which the
// tests use to compare a vector path with the scalar reference.
namespace vantrel {

enum class SimdLevel { Scalar = 0, AVX2 = 1, AVX512 = 2 };

// Highest level both the CPU and the environment cap allow. Computed once.
SimdLevel CpuSimdLevel();
// Overrides the level for the rest of the process (tests); clamped to what the CPU has.
void SetSimdLevelForTesting(SimdLevel level);

inline bool HasAVX2() { return CpuSimdLevel() >= SimdLevel::AVX2; }
inline bool HasAVX512() { return CpuSimdLevel() >= SimdLevel::AVX512; }

// Logical processors available to this process (at least 1).
int LogicalProcessorCount();

}  // namespace vantrel
