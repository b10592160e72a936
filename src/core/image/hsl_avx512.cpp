// Whole-array entry points of the AVX-512 HSL conversion, for the test that compares it with the
// scalar reference on every colour.
#include "core/image/hsl_avx512.h"

namespace vantrel::hsl_kernels {

void ToHslAvx512(const TRGB* pixels, int count, HslPixel* out) {
  hsl_vector::ToHslArray<hsl_vector::Avx512>(pixels, count, out);
}

void FromHslAvx512(const HslPixel* hsl, int count, TRGB* out) {
  hsl_vector::FromHslArray<hsl_vector::Avx512>(hsl, count, out);
}

}  // namespace vantrel::hsl_kernels
