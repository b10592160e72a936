// AVX-512 kernel of the saturation step: sixteen pixels per step (split into planes with one
// byte shuffle), the scalar kernel's products and sums in the same order on two groups of eight.
#include <algorithm>

#include "core/image/hsl_avx512.h"
#include "core/proc/colour_kernels.h"

namespace vantrel::colour_kernels {

namespace {

inline hsl_avx512::Bytes8 Saturate8(__m512d r, __m512d g, __m512d b, __m512d d) {
  using namespace hsl_avx512;
  auto c = [](double v) { return _mm512_set1_pd(v); };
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
  return out;
}

}  // namespace

void SaturationRowAvx512(TRGB* row, int width, double factor) {
  using namespace hsl_avx512;
  auto* p = reinterpret_cast<uint8_t*>(row);
  const __m512d d = _mm512_set1_pd(factor);
  for (int x = 0; x < width; x += 16, p += 48) {
    const int n = std::min(16, width - x);
    const Planes16 px = Load16(p, n);
    const Bytes8 lo = Saturate8(LowHalf(px.r), LowHalf(px.g), LowHalf(px.b), d);
    const Bytes8 hi = Saturate8(HighHalf(px.r), HighHalf(px.g), HighHalf(px.b), d);
    Store16(p, n, Planes16{Join(lo.r, hi.r), Join(lo.g, hi.g), Join(lo.b, hi.b)});
  }
}

}  // namespace vantrel::colour_kernels
