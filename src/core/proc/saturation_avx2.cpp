// AVX2 kernel of the saturation step, for processors without AVX-512: eight pixels per step
// split into planes with byte shuffles, the scalar kernel's products and sums in the same order
// on two groups of four.
#include <algorithm>

#include "core/image/hsl_avx2.h"
#include "core/proc/colour_kernels.h"

namespace vantrel::colour_kernels {

namespace {

// `limited`: each result limited to 0..255 in double before rounding (the reference's order).
// For |factor| <= 1e6 every result lies far inside the int32 range, so rounding first and
// letting Store8's saturating packs limit the integers gives the same byte.
template <bool limited>
inline hsl_avx2::Bytes4 Saturate4(__m256d r, __m256d g, __m256d b, __m256d d) {
  using namespace hsl_avx2;
  const __m256d y = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(Set(0.3), r), _mm256_mul_pd(Set(0.59), g)),
                                  _mm256_mul_pd(Set(0.11), b));
  const __m256d nr = _mm256_sub_pd(_mm256_sub_pd(_mm256_mul_pd(Set(0.7), r), _mm256_mul_pd(Set(0.59), g)),
                                   _mm256_mul_pd(Set(0.11), b));
  const __m256d ng = _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(Set(-0.3), r), _mm256_mul_pd(Set(0.41), g)),
                                   _mm256_mul_pd(Set(0.11), b));
  const __m256d nb = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(Set(-0.3), r), _mm256_mul_pd(Set(0.59), g)),
                                   _mm256_mul_pd(Set(0.89), b));
  auto round = [](__m256d v) { return limited ? detail::LimitAndRound(v) : _mm256_cvtpd_epi32(v); };
  return Bytes4{round(_mm256_add_pd(_mm256_mul_pd(nr, d), y)),
                round(_mm256_add_pd(_mm256_mul_pd(ng, d), y)),
                round(_mm256_add_pd(_mm256_mul_pd(nb, d), y))};
}

template <bool limited>
void Row(TRGB* row, int width, double factor) {
  using namespace hsl_avx2;
  auto* p = reinterpret_cast<uint8_t*>(row);
  const __m256d d = Set(factor);
  for (int x = 0; x < width; x += 8, p += 24) {
    const int n = std::min(8, width - x);
    const Planes8 px = Load8(p, n);
    const Bytes4 lo = Saturate4<limited>(LowHalf(px.r), LowHalf(px.g), LowHalf(px.b), d);
    const Bytes4 hi = Saturate4<limited>(HighHalf(px.r), HighHalf(px.g), HighHalf(px.b), d);
    Store8(p, n, Planes8{Join(lo.r, hi.r), Join(lo.g, hi.g), Join(lo.b, hi.b)});
  }
}

}  // namespace

void SaturationRowAvx2(TRGB* row, int width, double factor) {
  if (factor >= -1e6 && factor <= 1e6) {
    Row<false>(row, width, factor);
  } else {
    Row<true>(row, width, factor);
  }
}

}  // namespace vantrel::colour_kernels
