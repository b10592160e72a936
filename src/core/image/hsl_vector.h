#pragma once
// The RGB <-> HSL conversion of core/image/hsl.h written once for every vector instruction set,
// as templates over an ISA traits type V (hsl_avx2.h: Avx2, hsl_avx512.h: Avx512). Include it
// only through one of those headers, from a *_avx2.cpp or *_avx512.cpp file.
//
// Every lane performs the scalar reference's double operations in the same order, with the same
// constants; branches become lane masks, and the lanes a branch does not take are discarded, so
// the bytes are identical to RGB2HSL / HSL2RGB. No fused multiply-add may creep in (these
// sources are compiled with -ffp-contract=off); the only ones are the explicit remainder steps
// of DivideByConstant, which reproduce a correctly rounded division exactly.
//
// What V provides: D (kLanes doubles), M (a lane mask of D), I (kLanes int32), and on a group of
// kPixels = 2 * kLanes pixels: Planes (three planes of int32 lanes), GroupMasks / Masks (which
// channel holds the maximum, for the group and for one half of it), Load / Store of BGR bytes,
// LowHalf / HighHalf / Join between a plane and its halves, FindMax and Half. Pick(a, b, m) is
// m ? b : a; the X...Where(src, m, a, b) forms are m ? a x b : src.
#include <cstdint>

#include "core/image/hsl.h"

namespace vantrel::hsl_vector {

template <class V>
struct Pixels {
  typename V::D r, g, b;  // byte values as doubles
};
template <class V>
struct Hsl {
  typename V::D h, s, l;
};
template <class V>
struct Bytes {
  typename V::I r, g, b;  // int32 lanes, Round(v * 255), not yet limited to 0..255
};

// The doubles of one half of a group (half 0: the low lanes).
template <class V>
inline Pixels<V> HalfPixels(const typename V::Planes& px, int half) {
  return half == 0 ? Pixels<V>{V::LowHalf(px.r), V::LowHalf(px.g), V::LowHalf(px.b)}
                   : Pixels<V>{V::HighHalf(px.r), V::HighHalf(px.g), V::HighHalf(px.b)};
}

// Two halves back into a group's planes (int32 lanes, not limited).
template <class V>
inline typename V::Planes JoinHalves(const Bytes<V>& lo, const Bytes<V>& hi) {
  return typename V::Planes{V::Join(lo.r, hi.r), V::Join(lo.g, hi.g), V::Join(lo.b, hi.b)};
}

// a / b, correctly rounded, without a division: q = a * RN(1 / b), then one correction step with
// the exact remainder a - q * b (Markstein). Used only for b = 255 on byte values and b = 6 on
// the hue, where a test compares the result with true division for every one of the 16,777,216
// colours (so every input the conversion can meet).
template <class V>
inline typename V::D DivideByConstant(typename V::D a, double b, double reciprocal) {
  const typename V::D y = V::Set(reciprocal);
  const typename V::D q = V::Mul(a, y);
  const typename V::D r = V::Fnmadd(q, V::Set(b), a);
  return V::Fmadd(r, y, q);
}

// RGB2HSL on byte values held as doubles, with the maximum's channel already known (found on the
// bytes: two different bytes divided by 255 give two different doubles in the same order).
// `index` (optional) receives Trunc(L * 100), the tone ranges' table index.
template <class V>
inline Hsl<V> RGB2HSL(const Pixels<V>& px, const typename V::Masks& k,
                      typename V::I* index = nullptr) {
  using D = typename V::D;
  const D r = DivideByConstant<V>(px.r, 255.0, 1.0 / 255.0);
  const D g = DivideByConstant<V>(px.g, 255.0, 1.0 / 255.0);
  const D b = DivideByConstant<V>(px.b, 255.0, 1.0 / 255.0);
  const D mx = V::Max(V::Max(r, g), b);
  const D mn = V::Min(V::Min(r, g), b);
  const D sum = V::Add(mx, mn);
  Hsl<V> out;
  // L = sum / 2 is exact, so L * 100 is the same real number as sum * 50 (and rounds alike),
  // and L < 0.5 is sum < 1. A caller that never reads out.l does not pay for it.
  out.l = V::Mul(sum, V::Set(0.5));
  if (index) *index = V::TruncToInt(V::Mul(sum, V::Set(50.0)));
  const D d = V::Sub(mx, mn);
  const typename V::M dark = V::Lt(sum, V::Set(1.0));
  const D lightDen = V::Sub(V::Sub(V::Set(2.0), mx), mn);
  // Grey lanes divide 0 by something (0 / 0 on black); the mask makes them +0.
  out.s = V::DivOrZero(k.colour, d, V::Pick(lightDen, sum, dark));
  D num = V::Sub(r, g);
  num = V::SubWhere(num, k.gmax, b, r);
  num = V::SubWhere(num, k.rmax, g, b);
  // Grey lanes stay 0 to the end: they count as red maxima, and 0 / 6 is not below 0.
  D h = V::DivOrZero(k.colour, num, d);
  h = V::AddWhere(h, k.gmax, h, V::Set(2.0));
  h = V::AddWhere(h, k.bmax, h, V::Set(4.0));
  h = DivideByConstant<V>(h, 6.0, 1.0 / 6.0);
  out.h = V::AddWhere(h, V::Lt(h, V::Zero()), h, V::Set(1.0));
  return out;
}

namespace detail {

template <class V>
inline typename V::D Wrap(typename V::D t) {
  const typename V::D one = V::Set(1.0);
  const typename V::M below = V::Lt(t, V::Zero());
  const typename V::M above = V::Gt(t, one);
  t = V::AddWhere(t, below, t, one);
  return V::SubWhere(t, above, t, one);
}

template <class V>
inline typename V::D Clamp01(typename V::D v) {
  v = V::Pick(v, V::Zero(), V::Lt(v, V::Zero()));
  return V::Pick(v, V::Set(1.0), V::Gt(v, V::Set(1.0)));
}

// HueLimits() in every lane; made once per row (HueLimits() is a call).
template <class V>
struct Limits {
  typename V::D sixth, twoThirds;
  Limits() : sixth(V::Set(HueLimits().sixth)), twoThirds(V::Set(HueLimits().twoThirds)) {}
};

// The shared terms of HSL2RGB's channels.
template <class V>
struct Ramp {
  typename V::D p, q, qp, qp6, sixth, twoThirds;
};

template <class V>
inline Ramp<V> MakeRamp(typename V::D s, typename V::D l, const Limits<V>& limits) {
  const typename V::M dark = V::Le(l, V::Set(0.5));
  const typename V::D qLight = V::Sub(V::Add(l, s), V::Mul(l, s));
  Ramp<V> k;
  k.q = V::MulWhere(qLight, dark, l, V::Add(V::Set(1.0), s));
  k.p = V::Sub(V::Mul(V::Set(2.0), l), k.q);
  k.qp = V::Sub(k.q, k.p);
  k.qp6 = V::Mul(k.qp, V::Set(6.0));
  k.sixth = limits.sixth;
  k.twoThirds = limits.twoThirds;
  return k;
}

// The ramps of HueToChannel: rising p + (q - p) * 6 * t, falling p + (q - p) * (2/3 - t) * 6.
template <class V>
inline typename V::D Rising(const Ramp<V>& k, typename V::D t) {
  return V::Add(k.p, V::Mul(k.qp6, t));
}
template <class V>
inline typename V::D Falling(const Ramp<V>& k, typename V::D t) {
  return V::Add(k.p, V::Mul(V::Mul(k.qp, V::Sub(V::Set(2.0 / 3.0), t)), V::Set(6.0)));
}

// HueToChannel on an already wrapped t: rising, then q, then falling, then p.
template <class V>
inline typename V::D Channel(const Ramp<V>& k, typename V::D t) {
  typename V::D v = V::Pick(k.p, Falling(k, t), V::Lt(t, k.twoThirds));
  v = V::Pick(v, k.q, V::Lt(t, V::Set(0.5)));
  return V::Pick(v, Rising(k, t), V::Lt(t, k.sixth));
}

template <class V>
struct Rgb {
  typename V::D r, g, b;
};

// The three channels of HSL2RGB from their wrapped t. The hue places the three t a third of a
// turn apart, so at most one of them lies on a ramp (rising or falling); the others are q or p.
// That one ramp is computed once, from the t of its channel, instead of both ramps for all three
// channels; the tests that pick the ramp and the plateaus are the reference's own comparisons.
// Rounding of h +- 1/3 can put two channels on ramps at once right at a sector edge: lanes
// with such a pixel take the plain per-channel form.
//
// A grey pixel (s = 0) needs no lane of its own: then q = l, p = 2l - l = l, q - p = 0 and both
// ramps are l + 0 exactly, so every channel is l, which is the reference's grey result.
template <class V>
inline Rgb<V> Channels(const Ramp<V>& k, typename V::D tr, typename V::D tg, typename V::D tb) {
  using M = typename V::M;
  const typename V::D half = V::Set(0.5);
  const M r6 = V::Lt(tr, k.sixth), r2 = V::Lt(tr, half), r3 = V::Lt(tr, k.twoThirds);
  const M g6 = V::Lt(tg, k.sixth), g2 = V::Lt(tg, half), g3 = V::Lt(tg, k.twoThirds);
  const M b6 = V::Lt(tb, k.sixth), b2 = V::Lt(tb, half), b3 = V::Lt(tb, k.twoThirds);
  // On a ramp: rising (t < sixth) or falling (0.5 <= t < twoThirds); sixth < 0.5 < twoThirds.
  const M ir = V::Or(r6, V::AndNot(r2, r3));
  const M ig = V::Or(g6, V::AndNot(g2, g3));
  const M ib = V::Or(b6, V::AndNot(b2, b3));
  const M twice = V::Or(V::And(ir, ig), V::And(ib, V::Or(ir, ig)));
  if (V::Any(twice)) return Rgb<V>{Channel(k, tr), Channel(k, tg), Channel(k, tb)};
  const typename V::D t = V::Pick(V::Pick(tg, tr, ir), tb, ib);
  const M rising = V::Or(V::Or(V::And(ir, r6), V::And(ig, g6)), V::And(ib, b6));
  const typename V::D ramp = V::Pick(Falling(k, t), Rising(k, t), rising);
  return Rgb<V>{V::Pick(V::Pick(k.p, k.q, r2), ramp, ir), V::Pick(V::Pick(k.p, k.q, g2), ramp, ig),
                V::Pick(V::Pick(k.p, k.q, b2), ramp, ib)};
}

// Round(v * 255) as int32. A channel value of HSL2RGB never exceeds q <= 1, so v * 255 can only
// leave the int32 range downwards (a far negative hue shift), where the conversion's INT_MIN
// still limits to 0: the integer limits of the group's Store (or V::LimitToByte) give the
// scalar UnitToByte's byte.
template <class V>
inline typename V::I ScaleAndRound(typename V::D v) {
  return V::RoundToInt(V::Mul(v, V::Set(255.0)));
}

// Limits x to 0..255, then rounds to nearest, halves to even (the conversion's default mode), as
// the saturation's scalar limit-then-round does.
template <class V>
inline typename V::I LimitAndRound(typename V::D x) {
  const typename V::D top = V::Set(255.0);
  x = V::Pick(x, V::Zero(), V::Lt(x, V::Zero()));
  x = V::Pick(x, top, V::Gt(x, top));
  return V::RoundToInt(x);
}

template <class V>
inline Bytes<V> ToBytes(const Rgb<V>& v) {
  return Bytes<V>{ScaleAndRound<V>(v.r), ScaleAndRound<V>(v.g), ScaleAndRound<V>(v.b)};
}

}  // namespace detail

// HSL2RGB for values RGB2HSL produced (h in [0, 1], s in [0, 1]) and l in [0, 1]: every wrap and
// clamp of the reference is then a no-op except the ones kept here (h + 1/3 may pass 1, h - 1/3
// may fall below 0). The results are Round(v * 255), not yet limited.
template <class V>
inline Bytes<V> HSL2RGBInRange(typename V::D h, typename V::D s, typename V::D l,
                               const detail::Limits<V>& limits) {
  const detail::Ramp<V> k = detail::MakeRamp<V>(s, l, limits);
  const typename V::D one = V::Set(1.0), third = V::Set(1.0 / 3.0);
  typename V::D tr = V::Add(h, third);
  tr = V::SubWhere(tr, V::Gt(tr, one), tr, one);
  typename V::D tb = V::Sub(h, third);
  tb = V::AddWhere(tb, V::Lt(tb, V::Zero()), tb, one);
  return detail::ToBytes<V>(detail::Channels<V>(k, tr, h, tb));
}

// HSL2RGB for any h, s, l (wrapped and clamped as the scalar reference does); not yet limited.
template <class V>
inline Bytes<V> HSL2RGB(typename V::D h, typename V::D s, typename V::D l,
                        const detail::Limits<V>& limits) {
  h = detail::Wrap<V>(h);
  s = detail::Clamp01<V>(s);
  l = detail::Clamp01<V>(l);
  const detail::Ramp<V> k = detail::MakeRamp<V>(s, l, limits);
  const typename V::D third = V::Set(1.0 / 3.0);
  return detail::ToBytes<V>(detail::Channels<V>(k, detail::Wrap<V>(V::Add(h, third)),
                                                detail::Wrap<V>(h),
                                                detail::Wrap<V>(V::Sub(h, third))));
}

// HSL2RGB for h in [-1, 2] (a hue from RGB2HSL plus a shift of at most one turn) and any s, l:
// after the wrap of h, h is in [0, 1] and only the wraps of h + 1/3 and h - 1/3 can act, as in
// HSL2RGBInRange. Not yet limited.
template <class V>
inline Bytes<V> HSL2RGBNearRange(typename V::D h, typename V::D s, typename V::D l,
                                 const detail::Limits<V>& limits) {
  return HSL2RGBInRange<V>(detail::Wrap<V>(h), detail::Clamp01<V>(s), detail::Clamp01<V>(l),
                           limits);
}

// ---- Whole arrays, for the test that compares the conversion with the scalar reference on
// every colour: they run the kernels' own load, maximum and half code.

template <class V>
void ToHslArray(const TRGB* pixels, int count, HslPixel* out) {
  alignas(64) double h[V::kLanes], s[V::kLanes], l[V::kLanes];
  for (int i = 0; i < count; i += V::kPixels) {
    const int n = count - i < V::kPixels ? count - i : V::kPixels;
    const typename V::Planes px = V::Load(reinterpret_cast<const uint8_t*>(pixels + i), n);
    const typename V::GroupMasks masks = V::FindMax(px);
    for (int half = 0; half < 2; ++half) {
      const Hsl<V> c = RGB2HSL<V>(HalfPixels<V>(px, half), V::Half(masks, half));
      V::StoreDoubles(h, c.h);
      V::StoreDoubles(s, c.s);
      V::StoreDoubles(l, c.l);
      for (int j = 0; j < V::kLanes && V::kLanes * half + j < n; ++j)
        out[i + V::kLanes * half + j] = HslPixel{h[j], s[j], l[j]};
    }
  }
}

template <class V>
void FromHslArray(const HslPixel* hsl, int count, TRGB* out) {
  alignas(64) double h[V::kPixels], s[V::kPixels], l[V::kPixels];
  const detail::Limits<V> limits;
  for (int i = 0; i < count; i += V::kPixels) {
    const int n = count - i < V::kPixels ? count - i : V::kPixels;
    for (int j = 0; j < V::kPixels; ++j) {
      const HslPixel c = j < n ? hsl[i + j] : HslPixel{};
      h[j] = c.h, s[j] = c.s, l[j] = c.l;
    }
    const Bytes<V> lo = HSL2RGB<V>(V::LoadDoubles(h), V::LoadDoubles(s), V::LoadDoubles(l), limits);
    const Bytes<V> hi = HSL2RGB<V>(V::LoadDoubles(h + V::kLanes), V::LoadDoubles(s + V::kLanes),
                                   V::LoadDoubles(l + V::kLanes), limits);
    V::Store(reinterpret_cast<uint8_t*>(out + i), n, JoinHalves<V>(lo, hi));
  }
}

}  // namespace vantrel::hsl_vector
