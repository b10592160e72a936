// AVX2 kernel of the tone-range adjustment, for processors without AVX-512 (the row driver is
// tone_range_vector.h).
#include "core/image/hsl_avx2.h"
#include "core/proc/tone_range_vector.h"

namespace vantrel::tone_kernels {

void RowAvx2(TRGB* row, int width, const ToneRangeJob& job) {
  ToneRangeRow<hsl_vector::Avx2>(row, width, job);
}

}  // namespace vantrel::tone_kernels
