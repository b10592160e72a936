// AVX2 kernel of the hue-range adjustment (the row driver is colour_vector.h).
#include "core/image/hsl_avx2.h"
#include "core/proc/colour_vector.h"

namespace vantrel::colour_kernels {

void HueRangeRowAvx2(TRGB* row, int width, const HueRangeJob& job) {
  HueRangeRow<hsl_vector::Avx2>(row, width, job);
}

}  // namespace vantrel::colour_kernels
