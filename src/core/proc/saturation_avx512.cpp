// AVX-512 kernel of the saturation step: sixteen pixels per step (split into planes with one
// byte shuffle), the scalar kernel's products and sums in the same order on two groups of eight.
#include <algorithm>

#include "core/image/hsl_avx512.h"
#include "core/proc/colour_kernels.h"

namespace vantrel::colour_kernels {

namespace {

// `limited`: each result limited to 0..255 in double before rounding (the reference's order).
// For |factor| <= 1e6 every result lies far inside the int32 range, so rounding first and
// limiting the integers afterwards gives the same byte with fewer operations.
template <bool limited>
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
  auto round = [](__m512d v) { return limited ? detail::LimitAndRound(v) : _mm512_cvtpd_epi32(v); };
  Bytes8 out;
  out.r = round(_mm512_add_pd(_mm512_mul_pd(nr, d), y));
  out.g = round(_mm512_add_pd(_mm512_mul_pd(ng, d), y));
  out.b = round(_mm512_add_pd(_mm512_mul_pd(nb, d), y));
  return out;
}

template <bool limited>
void Row(TRGB* row, int width, double factor) {
  using namespace hsl_avx512;
  auto* p = reinterpret_cast<uint8_t*>(row);
  const __m512d d = _mm512_set1_pd(factor);
  for (int x = 0; x < width; x += 16, p += 48) {
    const int n = std::min(16, width - x);
    const Planes16 px = Load16(p, n);
    const Bytes8 lo = Saturate8<limited>(LowHalf(px.r), LowHalf(px.g), LowHalf(px.b), d);
    const Bytes8 hi = Saturate8<limited>(HighHalf(px.r), HighHalf(px.g), HighHalf(px.b), d);
    Store16(p, n, Planes16{LimitToByte(Join(lo.r, hi.r)), LimitToByte(Join(lo.g, hi.g)),
                           LimitToByte(Join(lo.b, hi.b))});
  }
}

}  // namespace

void SaturationRowAvx512(TRGB* row, int width, double factor) {
  if (factor >= -1e6 && factor <= 1e6) {
    Row<false>(row, width, factor);
  } else {
    Row<true>(row, width, factor);
  }
}

}  // namespace vantrel::colour_kernels
