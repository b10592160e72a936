// The same loops as shear_kernels.cpp, compiled for AVX2 (32-bit multiplies in ymm registers).
#include "core/proc/shear_kernels.h"

namespace vantrel::shear_kernels {

namespace {
void Mix(const uint8_t* prev, const uint8_t* cur, uint8_t* out, size_t bytes, int f) {
  MixBody(prev, cur, out, bytes, f);
}
void MixEach(const uint8_t* prev, const uint8_t* cur, uint8_t* out, size_t bytes,
             const uint16_t* f, const uint16_t* wf) {
  MixEachBody(prev, cur, out, bytes, f, wf);
}
}  // namespace

Kernels Avx2Kernels() { return {Mix, MixEach}; }

}  // namespace vantrel::shear_kernels
