#pragma once
// The vector row drivers of the saturation step and the hue-range adjustment, written once over
// an ISA traits type V (core/image/hsl_avx2.h, hsl_avx512.h); the *_avx2.cpp and *_avx512.cpp
// files of both steps each instantiate them. A group of V::kPixels pixels is split into planes
// and its doubles run in two halves, performing the scalar kernels' double operations in the
// same order, so the bytes are the same.
#include <algorithm>

#include "core/image/hsl_vector.h"
#include "core/proc/colour_kernels.h"

namespace vantrel::colour_kernels {

// ---- saturation

// `limited`: each result limited to 0..255 in double before rounding (the reference's order).
// For |factor| <= 1e6 every result lies far inside the int32 range, so rounding first and
// letting the group's Store limit the integers gives the same byte with fewer operations.
template <class V, bool limited>
inline hsl_vector::Bytes<V> SaturateHalf(typename V::D r, typename V::D g, typename V::D b,
                                         typename V::D d) {
  using D = typename V::D;
  auto c = [](double v) { return V::Set(v); };
  const D y = V::Add(V::Add(V::Mul(c(0.3), r), V::Mul(c(0.59), g)), V::Mul(c(0.11), b));
  const D nr = V::Sub(V::Sub(V::Mul(c(0.7), r), V::Mul(c(0.59), g)), V::Mul(c(0.11), b));
  const D ng = V::Sub(V::Add(V::Mul(c(-0.3), r), V::Mul(c(0.41), g)), V::Mul(c(0.11), b));
  const D nb = V::Add(V::Sub(V::Mul(c(-0.3), r), V::Mul(c(0.59), g)), V::Mul(c(0.89), b));
  auto round = [](D v) {
    if constexpr (limited)
      return hsl_vector::detail::LimitAndRound<V>(v);
    else
      return V::RoundToInt(v);
  };
  return hsl_vector::Bytes<V>{round(V::Add(V::Mul(nr, d), y)), round(V::Add(V::Mul(ng, d), y)),
                              round(V::Add(V::Mul(nb, d), y))};
}

template <class V, bool limited>
void SaturationRows(TRGB* row, int width, double factor) {
  auto* p = reinterpret_cast<uint8_t*>(row);
  const typename V::D d = V::Set(factor);
  for (int x = 0; x < width; x += V::kPixels, p += 3 * V::kPixels) {
    const int n = std::min(V::kPixels, width - x);
    const typename V::Planes px = V::Load(p, n);
    const hsl_vector::Bytes<V> lo =
        SaturateHalf<V, limited>(V::LowHalf(px.r), V::LowHalf(px.g), V::LowHalf(px.b), d);
    const hsl_vector::Bytes<V> hi =
        SaturateHalf<V, limited>(V::HighHalf(px.r), V::HighHalf(px.g), V::HighHalf(px.b), d);
    V::Store(p, n, hsl_vector::JoinHalves<V>(lo, hi));
  }
}

template <class V>
void SaturationRow(TRGB* row, int width, double factor) {
  if (factor >= -1e6 && factor <= 1e6) {
    SaturationRows<V, false>(row, width, factor);
  } else {
    SaturationRows<V, true>(row, width, factor);
  }
}

// ---- hue range

template <class V>
struct HueRangeConstants {
  bool master;
  double v;
  bool zeroHueShift;
  bool nearRange;  // |hue shift| <= one turn: the shifted hue is in [-1, 2]
  int m, mm;       // the range in degrees (m > M: it runs through red; m == M: no inside)
  typename V::D vt, vu, vv, vlo, vhi, ve, vf;
  hsl_vector::detail::Limits<V> limits;
};

template <class V>
inline hsl_vector::Bytes<V> HueRangeToRgb(const HueRangeConstants<V>& c, typename V::D h,
                                          typename V::D s, typename V::D l) {
  return c.nearRange ? hsl_vector::HSL2RGBNearRange<V>(h, s, l, c.limits)
                     : hsl_vector::HSL2RGB<V>(h, s, l, c.limits);
}

// Half a group; `touched` receives the lanes the adjustment changes.
template <class V>
inline hsl_vector::Bytes<V> HueRangeHalf(const hsl_vector::Pixels<V>& px,
                                         const typename V::Masks& mk,
                                         const HueRangeConstants<V>& c, typename V::M& touched) {
  using D = typename V::D;
  using M = typename V::M;
  const D one = V::Set(1.0), two = V::Set(2.0);
  // A grey pixel is never given colour by a pure saturation move.
  const D u = c.zeroHueShift ? V::ZeroUnless(mk.colour, c.vu) : c.vu;
  const hsl_vector::Hsl<V> h = hsl_vector::RGB2HSL<V>(px, mk);
  if (c.master) {
    touched = V::AllLanes();
    return HueRangeToRgb<V>(c, V::Add(h.h, c.vt), V::Add(h.s, u), V::Add(h.l, c.vv));
  }
  M inside = V::NoLanes();
  if (c.m < c.mm) {
    inside = V::And(V::Le(c.vlo, h.h), V::Le(h.h, c.vhi));
  } else if (c.m > c.mm) {
    inside = V::Or(V::Ge(h.h, c.vlo), V::Le(h.h, c.vhi));
  }
  const M lowEdge = V::AndNot(inside, V::And(V::Lt(c.ve, h.h), V::Lt(h.h, c.vlo)));
  const M highEdge =
      V::AndNot(V::Or(inside, lowEdge), V::And(V::Lt(c.vhi, h.h), V::Lt(h.h, c.vf)));
  touched = V::Or(inside, V::Or(lowEdge, highEdge));
  if (!V::Any(touched)) return hsl_vector::Bytes<V>{};
  const M darkHalf = V::Le(h.l, V::Set(0.5));
  const D omega = V::MulWhere(V::Mul(two, V::Sub(one, h.l)), darkHalf, two, h.l);
  const D sigma = c.v > 0 ? h.s : (c.v < 0 ? V::Sub(one, h.s) : one);
  // Feather weight k; inside lanes use the unweighted formulas.
  const D kHigh = V::Div(V::Sub(c.vf, h.h), V::Sub(c.vf, c.vhi));
  const D k = V::DivWhere(kHigh, lowEdge, V::Sub(h.h, c.ve), V::Sub(c.vlo, c.ve));
  const D hIn = V::Add(h.h, c.vt);
  const D sIn = V::Add(h.s, u);
  const D lIn = V::Add(h.l, V::Mul(V::Mul(c.vv, omega), sigma));
  const D hFe = V::Add(h.h, V::Mul(c.vt, k));
  const D sFe = V::Add(h.s, V::Mul(u, k));
  const D lFe = V::Add(h.l, V::Mul(V::Mul(V::Mul(c.vv, k), omega), sigma));
  return HueRangeToRgb<V>(c, V::Pick(hFe, hIn, inside), V::Pick(sFe, sIn, inside),
                          V::Pick(lFe, lIn, inside));
}

template <class V>
void HueRangeRow(TRGB* row, int width, const HueRangeJob& job) {
  HueRangeConstants<V> c;
  const HueRangeBounds b = BoundsOf(job);
  c.master = b.master;
  c.m = job.minHue;
  c.mm = job.maxHue;
  c.v = job.v;
  c.zeroHueShift = job.t == 0;
  c.nearRange = job.t >= -1.0 && job.t <= 1.0;
  c.vt = V::Set(job.t);
  c.vu = V::Set(job.u);
  c.vv = V::Set(job.v);
  c.vlo = V::Set(b.lo);
  c.vhi = V::Set(b.hi);
  c.ve = V::Set(b.e);
  c.vf = V::Set(b.f);
  auto* p = reinterpret_cast<uint8_t*>(row);
  for (int x = 0; x < width; x += V::kPixels, p += 3 * V::kPixels) {
    const int n = std::min(V::kPixels, width - x);
    const typename V::Planes px = V::Load(p, n);
    const typename V::GroupMasks k = V::FindMax(px);
    typename V::M tlo, thi;
    const hsl_vector::Bytes<V> lo =
        HueRangeHalf<V>(hsl_vector::HalfPixels<V>(px, 0), V::Half(k, 0), c, tlo);
    const hsl_vector::Bytes<V> hi =
        HueRangeHalf<V>(hsl_vector::HalfPixels<V>(px, 1), V::Half(k, 1), c, thi);
    if (!V::Any(V::Or(tlo, thi))) continue;
    // Untouched pixels keep their bytes.
    const typename V::PlaneMask touched = V::JoinMasks(tlo, thi);
    const typename V::Planes out = hsl_vector::JoinHalves<V>(lo, hi);
    V::Store(p, n,
             typename V::Planes{V::PickPlane(px.r, out.r, touched),
                                V::PickPlane(px.g, out.g, touched),
                                V::PickPlane(px.b, out.b, touched)});
  }
}

}  // namespace vantrel::colour_kernels
