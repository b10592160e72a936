// The lens offsets four pixels at a time: the same double operations as RowBody (IEEE add, mul,
// div and sqrt are exact-rounded in vector registers too), the same halves-to-even rounding.
#include <immintrin.h>

#include "core/proc/lens_kernels.h"

namespace vantrel::lens_kernels {

namespace {

void Row(const Radial& k, int width, int cx, double dy, int32_t* offX, int32_t* offY) {
  const __m256d a = _mm256_set1_pd(k.a), b = _mm256_set1_pd(k.b), c = _mm256_set1_pd(k.c);
  const __m256d e = _mm256_set1_pd(k.e), r0 = _mm256_set1_pd(k.r0);
  const __m256d vdy = _mm256_set1_pd(dy), dy2 = _mm256_mul_pd(vdy, vdy);
  const __m256d magic = _mm256_set1_pd(6755399441055744.0), limit = _mm256_set1_pd(kFarLimit);
  const __m256d signMask = _mm256_set1_pd(-0.0);
  const __m128i far = _mm_set1_epi32(kFar);
  const auto round = [&](__m256d v) {
    const __m256d inRange = _mm256_cmp_pd(_mm256_andnot_pd(signMask, v), limit, _CMP_LT_OQ);
    const __m256d r = _mm256_sub_pd(_mm256_add_pd(v, magic), magic);
    const __m128i i = _mm256_cvttpd_epi32(r);
    const __m128i keep = _mm256_cvtpd_epi32(_mm256_and_pd(inRange, _mm256_set1_pd(1.0)));
    return _mm_blendv_epi8(far, i, _mm_cmpeq_epi32(keep, _mm_set1_epi32(1)));
  };
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    const __m256d dx = _mm256_setr_pd(x - cx, x + 1 - cx, x + 2 - cx, x + 3 - cx);
    const __m256d r = _mm256_div_pd(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), dy2)), r0);
    const __m256d m = _mm256_add_pd(
        _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(a, r), b), r), c), r), e);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(offX + x), round(_mm256_mul_pd(dx, m)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(offY + x), round(_mm256_mul_pd(vdy, m)));
  }
  if (x < width) {
    // The tail through the reference build of the loop.
    const RowFn scalar = ScalarRow();
    // Shift the centre so that pixel x of this call is pixel 0 of the tail call.
    scalar(k, width - x, cx - x, dy, offX + x, offY + x);
  }
}

}  // namespace

RowFn Avx2Row() { return Row; }

}  // namespace vantrel::lens_kernels
