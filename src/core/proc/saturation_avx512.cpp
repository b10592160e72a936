// AVX-512 kernel of the saturation step (the row driver is colour_vector.h).
#include "core/image/hsl_avx512.h"
#include "core/proc/colour_vector.h"

namespace vantrel::colour_kernels {

void SaturationRowAvx512(TRGB* row, int width, double factor) {
  SaturationRow<hsl_vector::Avx512>(row, width, factor);
}

}  // namespace vantrel::colour_kernels
