// AVX-512 kernel of the hue-range adjustment: eight pixels per step. The range and feather tests
// become masks; pixels outside both keep their bytes, as in the scalar kernel.
#include <algorithm>

#include "core/image/hsl_avx512.h"
#include "core/proc/colour_kernels.h"

namespace vantrel::colour_kernels {

void HueRangeRowAvx512(TRGB* row, int width, const HueRangeJob& job) {
  using namespace hsl_avx512;
  const int m = job.minHue, mm = job.maxHue;
  const bool master = m == 0 && mm == 0;
  const double lo = m / 360.0, hi = mm / 360.0;
  const double e = (std::max(m, 20) - 20) / 360.0;  // max(m - 20, 0) without overflow
  const double f = (std::min(mm, 339) + 20) / 360.0;  // min(M + 20, 359)
  const double v = job.v;
  const __m512d vt = _mm512_set1_pd(job.t), vu = _mm512_set1_pd(job.u), vv = _mm512_set1_pd(v);
  const __m512d vlo = _mm512_set1_pd(lo), vhi = _mm512_set1_pd(hi);
  const __m512d ve = _mm512_set1_pd(e), vf = _mm512_set1_pd(f);
  const __m512d one = _mm512_set1_pd(1.0), two = _mm512_set1_pd(2.0);
  auto* p = reinterpret_cast<uint8_t*>(row);
  for (int x = 0; x < width; x += 8, p += 24) {
    const int n = std::min(8, width - x);
    const __m256i raw = LoadRaw8(p, n);
    const Pixels8 px = Unpack8(raw);
    __m512d u = vu;
    if (job.t == 0) {
      const __mmask8 grey = _mm512_cmp_pd_mask(px.r, px.g, _CMP_EQ_OQ) &
                            _mm512_cmp_pd_mask(px.g, px.b, _CMP_EQ_OQ);
      u = _mm512_mask_mov_pd(vu, grey, _mm512_setzero_pd());
    }
    const Hsl8 c = RGB2HSL(px);
    if (master) {
      StoreRaw8(p, n, Pack8(HSL2RGB(_mm512_add_pd(c.h, vt), _mm512_add_pd(c.s, u),
                                    _mm512_add_pd(c.l, vv))));
      continue;
    }
    const __mmask8 darkHalf = _mm512_cmp_pd_mask(c.l, _mm512_set1_pd(0.5), _CMP_LE_OQ);
    const __m512d omega = _mm512_mask_mul_pd(_mm512_mul_pd(two, _mm512_sub_pd(one, c.l)), darkHalf,
                                             two, c.l);
    const __m512d sigma = v > 0 ? c.s : (v < 0 ? _mm512_sub_pd(one, c.s) : one);
    __mmask8 inside = 0;
    if (m < mm) {
      inside = _mm512_cmp_pd_mask(vlo, c.h, _CMP_LE_OQ) & _mm512_cmp_pd_mask(c.h, vhi, _CMP_LE_OQ);
    } else if (m > mm) {
      inside = _mm512_cmp_pd_mask(c.h, vlo, _CMP_GE_OQ) | _mm512_cmp_pd_mask(c.h, vhi, _CMP_LE_OQ);
    }
    const __mmask8 lowEdge = static_cast<__mmask8>(
        ~inside & _mm512_cmp_pd_mask(ve, c.h, _CMP_LT_OQ) & _mm512_cmp_pd_mask(c.h, vlo, _CMP_LT_OQ));
    const __mmask8 highEdge =
        static_cast<__mmask8>(~inside & ~lowEdge & _mm512_cmp_pd_mask(vhi, c.h, _CMP_LT_OQ) &
                              _mm512_cmp_pd_mask(c.h, vf, _CMP_LT_OQ));
    const __mmask8 touched = inside | lowEdge | highEdge;
    if (touched == 0) continue;
    // Feather weight k; inside lanes use the unweighted formulas.
    const __m512d kHigh = _mm512_div_pd(_mm512_sub_pd(vf, c.h), _mm512_sub_pd(vf, vhi));
    const __m512d k = _mm512_mask_div_pd(kHigh, lowEdge, _mm512_sub_pd(c.h, ve), _mm512_sub_pd(vlo, ve));
    const __m512d hIn = _mm512_add_pd(c.h, vt);
    const __m512d sIn = _mm512_add_pd(c.s, u);
    const __m512d lIn = _mm512_add_pd(c.l, _mm512_mul_pd(_mm512_mul_pd(vv, omega), sigma));
    const __m512d hFe = _mm512_add_pd(c.h, _mm512_mul_pd(vt, k));
    const __m512d sFe = _mm512_add_pd(c.s, _mm512_mul_pd(u, k));
    const __m512d lFe = _mm512_add_pd(
        c.l, _mm512_mul_pd(_mm512_mul_pd(_mm512_mul_pd(vv, k), omega), sigma));
    const Bytes8 out = HSL2RGB(_mm512_mask_mov_pd(hFe, inside, hIn), _mm512_mask_mov_pd(sFe, inside, sIn),
                               _mm512_mask_mov_pd(lFe, inside, lIn));
    // Untouched pixels keep their bytes: blend per byte, three bytes per pixel.
    const __m256i result = Pack8(out);
    __mmask32 keep = 0;
    for (int i = 0; i < 8; ++i)
      if (touched & (1u << i)) keep |= __mmask32{7} << (3 * i);
    StoreRaw8(p, n, _mm256_mask_blend_epi8(keep, raw, result));
  }
}

}  // namespace vantrel::colour_kernels
