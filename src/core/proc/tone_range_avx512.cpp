// AVX-512 kernel of the tone-range adjustment: eight pixels per step through the HSL round trip
// of core/image/hsl_avx512.h, the lightness table read with a gather.
#include <algorithm>

#include "core/image/hsl_avx512.h"
#include "core/proc/tone_range_kernels.h"

namespace vantrel::tone_kernels {

void RowAvx512(TRGB* row, int width, const ToneRangeJob& job) {
  using namespace hsl_avx512;
  auto* p = reinterpret_cast<uint8_t*>(row);
  const __m512d hundred = _mm512_set1_pd(100.0);
  for (int x = 0; x < width; x += 8, p += 24) {
    const int n = std::min(8, width - x);
    Pixels8 px = Unpack8(LoadRaw8(p, n));
    Bytes8 out{};
    for (int i = 0; i < job.count; ++i) {
      if (i > 0) px = FromBytes(out);
      const Hsl8 c = RGB2HSL(px);
      // Trunc(L * 100); black lanes past the row's end read entry 0.
      const __m256i index = _mm512_cvttpd_epi32(_mm512_mul_pd(c.l, hundred));
      const __m512d l = _mm512_i32gather_pd(index, job.tables[i], 8);
      out = HSL2RGB(c.h, c.s, l);
    }
    if (job.count > 0) StoreRaw8(p, n, Pack8(out));
  }
}

}  // namespace vantrel::tone_kernels
