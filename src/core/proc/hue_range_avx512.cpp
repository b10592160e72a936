// AVX-512 kernel of the hue-range adjustment: sixteen pixels per step, split into planes with
// one byte shuffle, the maximum's channel found on int32 lanes, the doubles in two groups of
// eight. The range and feather tests become masks; pixels outside both keep their bytes, as in
// the scalar kernel.
#include <algorithm>

#include "core/image/hsl_avx512.h"
#include "core/proc/colour_kernels.h"

namespace vantrel::colour_kernels {

namespace {

struct Constants {
  bool master;
  int m, mm;
  double v;
  bool zeroHueShift;
  bool nearRange;  // |hue shift| <= one turn: the shifted hue is in [-1, 2]
  __m512d vt, vu, vv, vlo, vhi, ve, vf;
  hsl_avx512::detail::Limits limits;
};

// Eight pixels; `touched` receives the lanes the adjustment changes.
inline hsl_avx512::Bytes8 ToRgb(const Constants& c, __m512d h, __m512d s, __m512d l) {
  return c.nearRange ? hsl_avx512::HSL2RGBNearRange(h, s, l, c.limits)
                     : hsl_avx512::HSL2RGB(h, s, l, c.limits);
}

inline hsl_avx512::Bytes8 Adjust8(const hsl_avx512::Pixels8& px, const hsl_avx512::MaxMasks8& mk,
                                  const Constants& c, __mmask8& touched) {
  using namespace hsl_avx512;
  const __m512d one = _mm512_set1_pd(1.0), two = _mm512_set1_pd(2.0);
  // A grey pixel is never given colour by a pure saturation move.
  const __m512d u = c.zeroHueShift ? _mm512_maskz_mov_pd(mk.colour, c.vu) : c.vu;
  const Hsl8 h = RGB2HSL(px, mk);
  if (c.master) {
    touched = 0xFF;
    return ToRgb(c, _mm512_add_pd(h.h, c.vt), _mm512_add_pd(h.s, u), _mm512_add_pd(h.l, c.vv));
  }
  __mmask8 inside = 0;
  if (c.m < c.mm) {
    inside = _mm512_cmp_pd_mask(c.vlo, h.h, _CMP_LE_OQ) & _mm512_cmp_pd_mask(h.h, c.vhi, _CMP_LE_OQ);
  } else if (c.m > c.mm) {
    inside = _mm512_cmp_pd_mask(h.h, c.vlo, _CMP_GE_OQ) | _mm512_cmp_pd_mask(h.h, c.vhi, _CMP_LE_OQ);
  }
  const __mmask8 lowEdge = static_cast<__mmask8>(~inside & _mm512_cmp_pd_mask(c.ve, h.h, _CMP_LT_OQ) &
                                                 _mm512_cmp_pd_mask(h.h, c.vlo, _CMP_LT_OQ));
  const __mmask8 highEdge =
      static_cast<__mmask8>(~inside & ~lowEdge & _mm512_cmp_pd_mask(c.vhi, h.h, _CMP_LT_OQ) &
                            _mm512_cmp_pd_mask(h.h, c.vf, _CMP_LT_OQ));
  touched = inside | lowEdge | highEdge;
  if (touched == 0) return Bytes8{};
  const __mmask8 darkHalf = _mm512_cmp_pd_mask(h.l, _mm512_set1_pd(0.5), _CMP_LE_OQ);
  const __m512d omega =
      _mm512_mask_mul_pd(_mm512_mul_pd(two, _mm512_sub_pd(one, h.l)), darkHalf, two, h.l);
  const __m512d sigma = c.v > 0 ? h.s : (c.v < 0 ? _mm512_sub_pd(one, h.s) : one);
  // Feather weight k; inside lanes use the unweighted formulas.
  const __m512d kHigh = _mm512_div_pd(_mm512_sub_pd(c.vf, h.h), _mm512_sub_pd(c.vf, c.vhi));
  const __m512d k =
      _mm512_mask_div_pd(kHigh, lowEdge, _mm512_sub_pd(h.h, c.ve), _mm512_sub_pd(c.vlo, c.ve));
  const __m512d hIn = _mm512_add_pd(h.h, c.vt);
  const __m512d sIn = _mm512_add_pd(h.s, u);
  const __m512d lIn = _mm512_add_pd(h.l, _mm512_mul_pd(_mm512_mul_pd(c.vv, omega), sigma));
  const __m512d hFe = _mm512_add_pd(h.h, _mm512_mul_pd(c.vt, k));
  const __m512d sFe = _mm512_add_pd(h.s, _mm512_mul_pd(u, k));
  const __m512d lFe =
      _mm512_add_pd(h.l, _mm512_mul_pd(_mm512_mul_pd(_mm512_mul_pd(c.vv, k), omega), sigma));
  return ToRgb(c, _mm512_mask_mov_pd(hFe, inside, hIn), _mm512_mask_mov_pd(sFe, inside, sIn),
               _mm512_mask_mov_pd(lFe, inside, lIn));
}

}  // namespace

void HueRangeRowAvx512(TRGB* row, int width, const HueRangeJob& job) {
  using namespace hsl_avx512;
  Constants c;
  c.m = job.minHue;
  c.mm = job.maxHue;
  const HueRangeBounds b = BoundsOf(job);
  c.master = b.master;
  c.v = job.v;
  c.zeroHueShift = job.t == 0;
  c.nearRange = job.t >= -1.0 && job.t <= 1.0;
  c.vt = _mm512_set1_pd(job.t);
  c.vu = _mm512_set1_pd(job.u);
  c.vv = _mm512_set1_pd(job.v);
  c.vlo = _mm512_set1_pd(b.lo);
  c.vhi = _mm512_set1_pd(b.hi);
  c.ve = _mm512_set1_pd(b.e);
  c.vf = _mm512_set1_pd(b.f);
  auto* p = reinterpret_cast<uint8_t*>(row);
  for (int x = 0; x < width; x += 16, p += 48) {
    const int n = std::min(16, width - x);
    const Planes16 px = Load16(p, n);
    const MaxMasks16 k = FindMax(px);
    __mmask8 tlo, thi;
    const Bytes8 lo8 = Adjust8(Pixels8{LowHalf(px.r), LowHalf(px.g), LowHalf(px.b)}, Half(k, 0), c, tlo);
    const Bytes8 hi8 = Adjust8(Pixels8{HighHalf(px.r), HighHalf(px.g), HighHalf(px.b)}, Half(k, 1), c, thi);
    const __mmask16 touched = static_cast<__mmask16>(tlo | (thi << 8));
    if (touched == 0) continue;
    // Untouched pixels keep their bytes.
    Store16(p, n,
            Planes16{_mm512_mask_mov_epi32(px.r, touched, LimitToByte(Join(lo8.r, hi8.r))),
                     _mm512_mask_mov_epi32(px.g, touched, LimitToByte(Join(lo8.g, hi8.g))),
                     _mm512_mask_mov_epi32(px.b, touched, LimitToByte(Join(lo8.b, hi8.b)))});
  }
}

}  // namespace vantrel::colour_kernels
