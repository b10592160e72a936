// AVX2 kernel of the hue-range adjustment, for processors without AVX-512: eight pixels per
// step split into planes with byte shuffles, the maximum's channel found on int32 lanes, the
// doubles in two groups of four. The range and feather tests become lane masks; pixels outside
// both keep their bytes, as in the scalar kernel.
#include <algorithm>

#include "core/image/hsl_avx2.h"
#include "core/proc/colour_kernels.h"

namespace vantrel::colour_kernels {

namespace {

struct Constants {
  bool master;
  int m, mm;
  double v;
  bool zeroHueShift;
  bool nearRange;  // |hue shift| <= one turn: the shifted hue is in [-1, 2]
  __m256d vt, vu, vv, vlo, vhi, ve, vf;
  hsl_avx2::detail::Limits limits;
};

// Four pixels; `touched` receives the lanes the adjustment changes (all-ones lanes).
inline hsl_avx2::Bytes4 ToRgb(const Constants& c, __m256d h, __m256d s, __m256d l) {
  return c.nearRange ? hsl_avx2::HSL2RGBNearRange(h, s, l, c.limits)
                     : hsl_avx2::HSL2RGB(h, s, l, c.limits);
}

inline hsl_avx2::Bytes4 Adjust4(const hsl_avx2::Pixels4& px, const hsl_avx2::MaxMasks4& mk,
                                const Constants& c, __m256d& touched) {
  using namespace hsl_avx2;
  const __m256d one = Set(1.0), two = Set(2.0);
  // A grey pixel is never given colour by a pure saturation move.
  const __m256d u = c.zeroHueShift ? _mm256_and_pd(mk.colour, c.vu) : c.vu;
  const Hsl4 h = RGB2HSL(px, mk);
  if (c.master) {
    touched = _mm256_castsi256_pd(_mm256_set1_epi32(-1));
    return ToRgb(c, _mm256_add_pd(h.h, c.vt), _mm256_add_pd(h.s, u), _mm256_add_pd(h.l, c.vv));
  }
  __m256d inside = _mm256_setzero_pd();
  if (c.m < c.mm) {
    inside = _mm256_and_pd(_mm256_cmp_pd(c.vlo, h.h, _CMP_LE_OQ), _mm256_cmp_pd(h.h, c.vhi, _CMP_LE_OQ));
  } else if (c.m > c.mm) {
    inside = _mm256_or_pd(_mm256_cmp_pd(h.h, c.vlo, _CMP_GE_OQ), _mm256_cmp_pd(h.h, c.vhi, _CMP_LE_OQ));
  }
  const __m256d lowEdge = _mm256_andnot_pd(inside, _mm256_and_pd(Lt(c.ve, h.h), Lt(h.h, c.vlo)));
  const __m256d highEdge = _mm256_andnot_pd(_mm256_or_pd(inside, lowEdge),
                                            _mm256_and_pd(Lt(c.vhi, h.h), Lt(h.h, c.vf)));
  touched = _mm256_or_pd(inside, _mm256_or_pd(lowEdge, highEdge));
  if (_mm256_movemask_pd(touched) == 0) return Bytes4{};
  const __m256d darkHalf = _mm256_cmp_pd(h.l, Set(0.5), _CMP_LE_OQ);
  const __m256d omega =
      Pick(_mm256_mul_pd(two, _mm256_sub_pd(one, h.l)), _mm256_mul_pd(two, h.l), darkHalf);
  const __m256d sigma = c.v > 0 ? h.s : (c.v < 0 ? _mm256_sub_pd(one, h.s) : one);
  // Feather weight k; inside lanes use the unweighted formulas.
  const __m256d kHigh = _mm256_div_pd(_mm256_sub_pd(c.vf, h.h), _mm256_sub_pd(c.vf, c.vhi));
  const __m256d kLow = _mm256_div_pd(_mm256_sub_pd(h.h, c.ve), _mm256_sub_pd(c.vlo, c.ve));
  const __m256d k = Pick(kHigh, kLow, lowEdge);
  const __m256d hIn = _mm256_add_pd(h.h, c.vt);
  const __m256d sIn = _mm256_add_pd(h.s, u);
  const __m256d lIn = _mm256_add_pd(h.l, _mm256_mul_pd(_mm256_mul_pd(c.vv, omega), sigma));
  const __m256d hFe = _mm256_add_pd(h.h, _mm256_mul_pd(c.vt, k));
  const __m256d sFe = _mm256_add_pd(h.s, _mm256_mul_pd(u, k));
  const __m256d lFe =
      _mm256_add_pd(h.l, _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(c.vv, k), omega), sigma));
  return ToRgb(c, Pick(hFe, hIn, inside), Pick(sFe, sIn, inside), Pick(lFe, lIn, inside));
}

// Four 64-bit lane masks to four int32 lane masks.
inline __m128i Narrow(__m256d m) {
  const __m256i picked =
      _mm256_permutevar8x32_epi32(_mm256_castpd_si256(m), _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0));
  return _mm256_castsi256_si128(picked);
}

}  // namespace

void HueRangeRowAvx2(TRGB* row, int width, const HueRangeJob& job) {
  using namespace hsl_avx2;
  Constants c;
  c.m = job.minHue;
  c.mm = job.maxHue;
  const HueRangeBounds b = BoundsOf(job);
  c.master = b.master;
  c.v = job.v;
  c.zeroHueShift = job.t == 0;
  c.nearRange = job.t >= -1.0 && job.t <= 1.0;
  c.vt = Set(job.t);
  c.vu = Set(job.u);
  c.vv = Set(job.v);
  c.vlo = Set(b.lo);
  c.vhi = Set(b.hi);
  c.ve = Set(b.e);
  c.vf = Set(b.f);
  auto* p = reinterpret_cast<uint8_t*>(row);
  for (int x = 0; x < width; x += 8, p += 24) {
    const int n = std::min(8, width - x);
    const Planes8 px = Load8(p, n);
    const MaxMasks8 k = FindMax(px);
    __m256d tlo, thi;
    const Bytes4 lo4 = Adjust4(Pixels4{LowHalf(px.r), LowHalf(px.g), LowHalf(px.b)}, Half(k, 0), c, tlo);
    const Bytes4 hi4 = Adjust4(Pixels4{HighHalf(px.r), HighHalf(px.g), HighHalf(px.b)}, Half(k, 1), c, thi);
    if (_mm256_movemask_pd(_mm256_or_pd(tlo, thi)) == 0) continue;
    // Untouched pixels keep their bytes.
    const __m256i touched = Join(Narrow(tlo), Narrow(thi));
    Store8(p, n,
           Planes8{_mm256_blendv_epi8(px.r, Join(lo4.r, hi4.r), touched),
                   _mm256_blendv_epi8(px.g, Join(lo4.g, hi4.g), touched),
                   _mm256_blendv_epi8(px.b, Join(lo4.b, hi4.b), touched)});
  }
}

}  // namespace vantrel::colour_kernels
