// AVX-512 kernel of the saturation step: eight pixels per step, the scalar kernel's products
// and sums in the same order.
#include <algorithm>

#include "core/image/hsl_avx512.h"
#include "core/proc/colour_kernels.h"

namespace vantrel::colour_kernels {

void SaturationRowAvx512(TRGB* row, int width, double factor) {
  using namespace hsl_avx512;
  auto* p = reinterpret_cast<uint8_t*>(row);
  const __m512d d = _mm512_set1_pd(factor);
  auto c = [](double v) { return _mm512_set1_pd(v); };
  for (int x = 0; x < width; x += 8, p += 24) {
    const int n = std::min(8, width - x);
    const Pixels8 px = Unpack8(LoadRaw8(p, n));
    const __m512d r = px.r, g = px.g, b = px.b;
    const __m512d y = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(c(0.3), r), _mm512_mul_pd(c(0.59), g)),
                                    _mm512_mul_pd(c(0.11), b));
    const __m512d nr = _mm512_sub_pd(_mm512_sub_pd(_mm512_mul_pd(c(0.7), r), _mm512_mul_pd(c(0.59), g)),
                                     _mm512_mul_pd(c(0.11), b));
    const __m512d ng = _mm512_sub_pd(_mm512_add_pd(_mm512_mul_pd(c(-0.3), r), _mm512_mul_pd(c(0.41), g)),
                                     _mm512_mul_pd(c(0.11), b));
    const __m512d nb = _mm512_add_pd(_mm512_sub_pd(_mm512_mul_pd(c(-0.3), r), _mm512_mul_pd(c(0.59), g)),
                                     _mm512_mul_pd(c(0.89), b));
    Bytes8 out;
    out.r = detail::LimitAndRound(_mm512_add_pd(_mm512_mul_pd(nr, d), y));
    out.g = detail::LimitAndRound(_mm512_add_pd(_mm512_mul_pd(ng, d), y));
    out.b = detail::LimitAndRound(_mm512_add_pd(_mm512_mul_pd(nb, d), y));
    StoreRaw8(p, n, Pack8(out));
  }
}

}  // namespace vantrel::colour_kernels
