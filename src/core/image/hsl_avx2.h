#pragma once
// The RGB <-> HSL conversion of core/image/hsl.h for AVX2 + FMA, for the *_avx2.cpp kernels of
// the HSL-based steps on processors without AVX-512 (include only from *_avx2.cpp files).
//
// The same plan as core/image/hsl_avx512.h: eight pixels are split into three planes of int32
// lanes with byte shuffles, the maximum's channel is found on the bytes, and the doubles run as
// two groups of four lanes performing exactly the scalar reference's operations (branches
// become blends; the only fused operations are the exact remainder steps of DivideByConstant;
// these sources are compiled with -ffp-contract=off). The bytes are those of RGB2HSL / HSL2RGB.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "core/image/hsl.h"

namespace vantrel::hsl_avx2 {

// ---- Eight pixels: three planes of int32 lanes.

struct Planes8 {
  __m256i r, g, b;  // int32 lanes
};

// Loads `pixels` (1..8) BGR pixels; missing lanes are black.
inline Planes8 Load8(const uint8_t* p, int pixels) {
  alignas(16) uint8_t tail[32];
  if (pixels < 8) {
    std::memset(tail, 0, sizeof tail);
    std::memcpy(tail, p, static_cast<size_t>(3 * pixels));
    p = tail;
  }
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));       // bytes 0..15
  const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));  // bytes 16..23
  // Per channel: the shuffle of bytes 0..15, then of bytes 16..23 (-128 gives 0).
  alignas(16) static constexpr int8_t kSplit[6][16] = {
      {0, 3, 6, 9, 12, 15, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128},
      {-128, -128, -128, -128, -128, -128, 2, 5, -128, -128, -128, -128, -128, -128, -128, -128},
      {1, 4, 7, 10, 13, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128},
      {-128, -128, -128, -128, -128, 0, 3, 6, -128, -128, -128, -128, -128, -128, -128, -128},
      {2, 5, 8, 11, 14, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128},
      {-128, -128, -128, -128, -128, 1, 4, 7, -128, -128, -128, -128, -128, -128, -128, -128},
  };
  auto plane = [&](int c) {
    const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(kSplit[2 * c]));
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(kSplit[2 * c + 1]));
    return _mm256_cvtepu8_epi32(_mm_or_si128(_mm_shuffle_epi8(lo, a), _mm_shuffle_epi8(hi, b)));
  };
  return Planes8{plane(2), plane(1), plane(0)};
}

// Stores `pixels` (1..8) pixels; lanes below 0 give 0 and lanes above 255 give 255 (the packs
// saturate: int32 to int16 signed, then int16 to uint8), so no limits are needed before.
inline void Store8(uint8_t* p, int pixels, const Planes8& c) {
  // Per 128-bit lane: b0..b3 g0..g3 r0..r3 0 0 0 0 (pixels 0..3, then 4..7 in the high lane).
  const __m256i bg = _mm256_packs_epi32(c.b, c.g);
  const __m256i r0 = _mm256_packs_epi32(c.r, _mm256_setzero_si256());
  const __m256i planar = _mm256_packus_epi16(bg, r0);
  const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -128, -128,
                                              -128, -128, 0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11,
                                              -128, -128, -128, -128);
  const __m256i mixed = _mm256_shuffle_epi8(planar, interleave);
  // 12 bytes from each lane, next to each other.
  const __m256i packed = _mm256_permutevar8x32_epi32(mixed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
  if (pixels == 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(packed, 1));
    return;
  }
  alignas(32) uint8_t tail[32];
  _mm256_store_si256(reinterpret_cast<__m256i*>(tail), packed);
  std::memcpy(p, tail, static_cast<size_t>(3 * pixels));
}

inline __m256d LowHalf(__m256i v) { return _mm256_cvtepi32_pd(_mm256_castsi256_si128(v)); }
inline __m256d HighHalf(__m256i v) { return _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)); }
inline __m256i Join(__m128i low, __m128i high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}
// Sign-extends the low or high four int32 mask lanes to four 64-bit lanes.
inline __m256d WideMask(__m256i m, int half) {
  return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(half == 0 ? _mm256_castsi256_si128(m)
                                                             : _mm256_extracti128_si256(m, 1)));
}

// Which channel holds the maximum (red first on a tie, then green, else blue) and whether the
// pixel has colour (max != min), found on the bytes: two different bytes divided by 255 give two
// different doubles in the same order, so these are exactly RGB2HSL's tests on r, g, b.
struct MaxMasks8 {
  __m256i rmax, gmax, bmax, colour;  // all-ones lanes
};
inline MaxMasks8 FindMax(const Planes8& px) {
  const __m256i mx = _mm256_max_epi32(_mm256_max_epi32(px.r, px.g), px.b);
  const __m256i mn = _mm256_min_epi32(_mm256_min_epi32(px.r, px.g), px.b);
  const __m256i ones = _mm256_set1_epi32(-1);
  MaxMasks8 m;
  m.rmax = _mm256_cmpeq_epi32(px.r, mx);
  m.gmax = _mm256_andnot_si256(m.rmax, _mm256_cmpeq_epi32(px.g, mx));
  m.bmax = _mm256_xor_si256(_mm256_or_si256(m.rmax, m.gmax), ones);
  m.colour = _mm256_xor_si256(_mm256_cmpeq_epi32(mx, mn), ones);
  return m;
}

struct MaxMasks4 {
  __m256d rmax, gmax, bmax, colour;
};
inline MaxMasks4 Half(const MaxMasks8& m, int half) {
  return MaxMasks4{WideMask(m.rmax, half), WideMask(m.gmax, half), WideMask(m.bmax, half),
                   WideMask(m.colour, half)};
}

struct Pixels4 {
  __m256d r, g, b;  // byte values as doubles
};
struct Hsl4 {
  __m256d h, s, l;
};
struct Bytes4 {
  __m128i r, g, b;  // int32 lanes, Round(v * 255), not yet limited
};

inline __m256d Set(double v) { return _mm256_set1_pd(v); }
inline __m256d Lt(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
inline __m256d Gt(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
// mask ? b : a
inline __m256d Pick(__m256d a, __m256d b, __m256d mask) { return _mm256_blendv_pd(a, b, mask); }

// a / b correctly rounded for the constant b (see hsl_avx512.h: checked on every colour).
inline __m256d DivideByConstant(__m256d a, double b, double reciprocal) {
  const __m256d y = Set(reciprocal);
  const __m256d q = _mm256_mul_pd(a, y);
  const __m256d r = _mm256_fnmadd_pd(q, Set(b), a);
  return _mm256_fmadd_pd(r, y, q);
}

// RGB2HSL on byte values held as doubles, with the maximum's channel known; `index` (optional)
// receives Trunc(L * 100).
inline Hsl4 RGB2HSL(const Pixels4& px, const MaxMasks4& k, __m128i* index = nullptr) {
  const __m256d r = DivideByConstant(px.r, 255.0, 1.0 / 255.0);
  const __m256d g = DivideByConstant(px.g, 255.0, 1.0 / 255.0);
  const __m256d b = DivideByConstant(px.b, 255.0, 1.0 / 255.0);
  const __m256d mx = _mm256_max_pd(_mm256_max_pd(r, g), b);
  const __m256d mn = _mm256_min_pd(_mm256_min_pd(r, g), b);
  const __m256d sum = _mm256_add_pd(mx, mn);
  Hsl4 out;
  // L = sum / 2 exactly: L * 100 is sum * 50, and L < 0.5 is sum < 1.
  out.l = _mm256_mul_pd(sum, Set(0.5));
  if (index) *index = _mm256_cvttpd_epi32(_mm256_mul_pd(sum, Set(50.0)));
  const __m256d d = _mm256_sub_pd(mx, mn);
  const __m256d dark = Lt(sum, Set(1.0));
  const __m256d lightDen = _mm256_sub_pd(_mm256_sub_pd(Set(2.0), mx), mn);
  // Grey lanes divide 0 by something (0 / 0 on black); the mask makes them +0.
  out.s = _mm256_and_pd(k.colour, _mm256_div_pd(d, Pick(lightDen, sum, dark)));
  __m256d num = _mm256_sub_pd(r, g);
  num = Pick(num, _mm256_sub_pd(b, r), k.gmax);
  num = Pick(num, _mm256_sub_pd(g, b), k.rmax);
  __m256d h = _mm256_and_pd(k.colour, _mm256_div_pd(num, d));
  h = Pick(h, _mm256_add_pd(h, Set(2.0)), k.gmax);
  h = Pick(h, _mm256_add_pd(h, Set(4.0)), k.bmax);
  h = DivideByConstant(h, 6.0, 1.0 / 6.0);
  out.h = Pick(h, _mm256_add_pd(h, Set(1.0)), Lt(h, _mm256_setzero_pd()));
  return out;
}

namespace detail {

inline __m256d Wrap(__m256d t) {
  const __m256d below = Lt(t, _mm256_setzero_pd());
  const __m256d above = Gt(t, Set(1.0));
  t = Pick(t, _mm256_add_pd(t, Set(1.0)), below);
  return Pick(t, _mm256_sub_pd(t, Set(1.0)), above);
}

inline __m256d Clamp01(__m256d v) {
  v = Pick(v, _mm256_setzero_pd(), Lt(v, _mm256_setzero_pd()));
  return Pick(v, Set(1.0), Gt(v, Set(1.0)));
}

struct Limits {
  __m256d sixth, twoThirds;
  Limits() : sixth(Set(HueLimits().sixth)), twoThirds(Set(HueLimits().twoThirds)) {}
};

struct Ramp {
  __m256d p, q, qp, qp6, sixth, twoThirds;
};

inline Ramp MakeRamp(__m256d s, __m256d l, const Limits& limits) {
  const __m256d dark = _mm256_cmp_pd(l, Set(0.5), _CMP_LE_OQ);
  const __m256d qLight = _mm256_sub_pd(_mm256_add_pd(l, s), _mm256_mul_pd(l, s));
  Ramp k;
  k.q = Pick(qLight, _mm256_mul_pd(l, _mm256_add_pd(Set(1.0), s)), dark);
  k.p = _mm256_sub_pd(_mm256_mul_pd(Set(2.0), l), k.q);
  k.qp = _mm256_sub_pd(k.q, k.p);
  k.qp6 = _mm256_mul_pd(k.qp, Set(6.0));
  k.sixth = limits.sixth;
  k.twoThirds = limits.twoThirds;
  return k;
}

inline __m256d Rising(const Ramp& k, __m256d t) { return _mm256_add_pd(k.p, _mm256_mul_pd(k.qp6, t)); }
inline __m256d Falling(const Ramp& k, __m256d t) {
  return _mm256_add_pd(
      k.p, _mm256_mul_pd(_mm256_mul_pd(k.qp, _mm256_sub_pd(Set(2.0 / 3.0), t)), Set(6.0)));
}

// HueToChannel on an already wrapped t.
inline __m256d Channel(const Ramp& k, __m256d t) {
  __m256d v = Pick(k.p, Falling(k, t), Lt(t, k.twoThirds));
  v = Pick(v, k.q, Lt(t, Set(0.5)));
  return Pick(v, Rising(k, t), Lt(t, k.sixth));
}

struct Rgb4d {
  __m256d r, g, b;
};

// The three channels from their wrapped t; as in hsl_avx512.h, the one ramp a pixel is on is
// computed once (the plain per-channel form where rounding puts two channels on ramps), and a
// grey pixel needs no lane of its own (every channel is then l exactly).
inline Rgb4d Channels(const Ramp& k, __m256d tr, __m256d tg, __m256d tb) {
  const __m256d half = Set(0.5);
  const __m256d r6 = Lt(tr, k.sixth), r2 = Lt(tr, half), r3 = Lt(tr, k.twoThirds);
  const __m256d g6 = Lt(tg, k.sixth), g2 = Lt(tg, half), g3 = Lt(tg, k.twoThirds);
  const __m256d b6 = Lt(tb, k.sixth), b2 = Lt(tb, half), b3 = Lt(tb, k.twoThirds);
  const __m256d ir = _mm256_or_pd(r6, _mm256_andnot_pd(r2, r3));
  const __m256d ig = _mm256_or_pd(g6, _mm256_andnot_pd(g2, g3));
  const __m256d ib = _mm256_or_pd(b6, _mm256_andnot_pd(b2, b3));
  const __m256d twice = _mm256_or_pd(_mm256_and_pd(ir, ig), _mm256_and_pd(ib, _mm256_or_pd(ir, ig)));
  if (_mm256_movemask_pd(twice) != 0) return Rgb4d{Channel(k, tr), Channel(k, tg), Channel(k, tb)};
  const __m256d t = Pick(Pick(tg, tr, ir), tb, ib);
  const __m256d rising = _mm256_or_pd(_mm256_or_pd(_mm256_and_pd(ir, r6), _mm256_and_pd(ig, g6)),
                                      _mm256_and_pd(ib, b6));
  const __m256d ramp = Pick(Falling(k, t), Rising(k, t), rising);
  return Rgb4d{Pick(Pick(k.p, k.q, r2), ramp, ir), Pick(Pick(k.p, k.q, g2), ramp, ig),
               Pick(Pick(k.p, k.q, b2), ramp, ib)};
}

inline __m128i ScaleAndRound(__m256d v) { return _mm256_cvtpd_epi32(_mm256_mul_pd(v, Set(255.0))); }

// Limits v to 0..255, then rounds (halves to even), as the saturation's LimitAndRound.
inline __m128i LimitAndRound(__m256d x) {
  x = Pick(x, _mm256_setzero_pd(), Lt(x, _mm256_setzero_pd()));
  x = Pick(x, Set(255.0), Gt(x, Set(255.0)));
  return _mm256_cvtpd_epi32(x);
}

}  // namespace detail

// HSL2RGB for any h, s, l, wrapped and clamped as the reference does. The int32 results are
// Round(v * 255); a channel value never exceeds q <= 1, and far below 0 the conversion gives
// INT_MIN: Store8's saturating packs then give the reference's limited byte.
inline Bytes4 HSL2RGB(__m256d h, __m256d s, __m256d l, const detail::Limits& limits) {
  h = detail::Wrap(h);
  s = detail::Clamp01(s);
  l = detail::Clamp01(l);
  const detail::Ramp k = detail::MakeRamp(s, l, limits);
  const __m256d third = Set(1.0 / 3.0);
  const detail::Rgb4d v = detail::Channels(k, detail::Wrap(_mm256_add_pd(h, third)),
                                           detail::Wrap(h), detail::Wrap(_mm256_sub_pd(h, third)));
  return Bytes4{detail::ScaleAndRound(v.r), detail::ScaleAndRound(v.g), detail::ScaleAndRound(v.b)};
}

// HSL2RGB for values RGB2HSL produced (h, s in [0, 1]) and l in [0, 1]: only the wraps of
// h + 1/3 and h - 1/3 can act.
inline Bytes4 HSL2RGBInRange(__m256d h, __m256d s, __m256d l, const detail::Limits& limits) {
  const detail::Ramp k = detail::MakeRamp(s, l, limits);
  const __m256d one = Set(1.0), third = Set(1.0 / 3.0);
  __m256d tr = _mm256_add_pd(h, third);
  tr = Pick(tr, _mm256_sub_pd(tr, one), Gt(tr, one));
  __m256d tb = _mm256_sub_pd(h, third);
  tb = Pick(tb, _mm256_add_pd(tb, one), Lt(tb, _mm256_setzero_pd()));
  const detail::Rgb4d v = detail::Channels(k, tr, h, tb);
  return Bytes4{detail::ScaleAndRound(v.r), detail::ScaleAndRound(v.g), detail::ScaleAndRound(v.b)};
}

// HSL2RGB for h in [-1, 2] (a hue from RGB2HSL plus a shift of at most one turn) and any s, l:
// after the wrap of h only the wraps of h + 1/3 and h - 1/3 can act.
inline Bytes4 HSL2RGBNearRange(__m256d h, __m256d s, __m256d l, const detail::Limits& limits) {
  return HSL2RGBInRange(detail::Wrap(h), detail::Clamp01(s), detail::Clamp01(l), limits);
}

}  // namespace vantrel::hsl_avx2
