// AVX-512 kernel of the tone-range adjustment (the row driver is tone_range_vector.h).
#include "core/image/hsl_avx512.h"
#include "core/proc/tone_range_vector.h"

namespace vantrel::tone_kernels {

void RowAvx512(TRGB* row, int width, const ToneRangeJob& job) {
  ToneRangeRow<hsl_vector::Avx512>(row, width, job);
}

}  // namespace vantrel::tone_kernels
