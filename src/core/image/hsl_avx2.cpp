// Whole-array entry points of the AVX2 HSL conversion, for the test that compares it with the
// scalar reference on every colour.
#include "core/image/hsl_avx2.h"

namespace vantrel::hsl_kernels {

void ToHslAvx2(const TRGB* pixels, int count, HslPixel* out) {
  hsl_vector::ToHslArray<hsl_vector::Avx2>(pixels, count, out);
}

void FromHslAvx2(const HslPixel* hsl, int count, TRGB* out) {
  hsl_vector::FromHslArray<hsl_vector::Avx2>(hsl, count, out);
}

}  // namespace vantrel::hsl_kernels
