#pragma once
// Eight pixels at a time through the RGB <-> HSL conversion of core/image/hsl.h, for the
// AVX-512 kernels (include only from *_avx512.cpp files: it needs AVX-512 F/BW/VL/DQ and VBMI).
//
// Every lane performs the scalar reference's double operations in the same order, with the same
// constants; branches become masks, and the lanes a branch does not take are simply discarded,
// so the bytes are identical to RGB2HSL / HSL2RGB. No fused multiply-add is allowed to creep in
// (these sources are compiled with -ffp-contract=off); the only ones are the explicit remainder
// steps of DivideByConstant, which reproduce a correctly rounded division exactly.
#include <immintrin.h>

#include <cstdint>

#include "core/image/hsl.h"

namespace vantrel::hsl_avx512 {

struct Pixels8 {
  __m512d r, g, b;  // byte values as doubles
};

struct Hsl8 {
  __m512d h, s, l;
};

struct Bytes8 {
  __m256i r, g, b;  // int32 lanes, 0..255
};

inline __mmask32 BytesMask(int pixels) { return (__mmask32{1} << (3 * pixels)) - 1; }

// Loads `pixels` (1..8) BGR pixels; missing lanes are black.
inline __m256i LoadRaw8(const uint8_t* p, int pixels) {
  return _mm256_maskz_loadu_epi8(BytesMask(pixels), p);
}

inline Pixels8 Unpack8(__m256i raw) {
  // Bytes 0..7 blue, 8..15 green, 16..23 red.
  const __m256i split = _mm256_setr_epi8(0, 3, 6, 9, 12, 15, 18, 21, 1, 4, 7, 10, 13, 16, 19, 22,
                                         2, 5, 8, 11, 14, 17, 20, 23, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i planar = _mm256_permutexvar_epi8(split, raw);
  const __m128i bg = _mm256_castsi256_si128(planar);
  const __m128i rr = _mm256_extracti128_si256(planar, 1);
  Pixels8 out;
  out.b = _mm512_cvtepi32_pd(_mm256_cvtepu8_epi32(bg));
  out.g = _mm512_cvtepi32_pd(_mm256_cvtepu8_epi32(_mm_srli_si128(bg, 8)));
  out.r = _mm512_cvtepi32_pd(_mm256_cvtepu8_epi32(rr));
  return out;
}

inline __m256i Pack8(const Bytes8& c) {
  const __m128i b = _mm256_cvtepi32_epi8(c.b);
  const __m128i g = _mm256_cvtepi32_epi8(c.g);
  const __m128i r = _mm256_cvtepi32_epi8(c.r);
  const __m256i planar = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_unpacklo_epi64(b, g)), r, 1);
  const __m256i interleave = _mm256_setr_epi8(0, 8, 16, 1, 9, 17, 2, 10, 18, 3, 11, 19, 4, 12,
                                              20, 5, 13, 21, 6, 14, 22, 7, 15, 23, 0, 0, 0, 0, 0,
                                              0, 0, 0);
  return _mm256_permutexvar_epi8(interleave, planar);
}

inline void StoreRaw8(uint8_t* p, int pixels, __m256i raw) {
  _mm256_mask_storeu_epi8(p, BytesMask(pixels), raw);
}

inline Bytes8 ToBytes(const Pixels8& p) {
  return Bytes8{_mm512_cvttpd_epi32(p.r), _mm512_cvttpd_epi32(p.g), _mm512_cvttpd_epi32(p.b)};
}
inline Pixels8 FromBytes(const Bytes8& c) {
  return Pixels8{_mm512_cvtepi32_pd(c.r), _mm512_cvtepi32_pd(c.g), _mm512_cvtepi32_pd(c.b)};
}

// a / b, correctly rounded, without a division: q = a * RN(1 / b), then one correction step with
// the exact remainder a - q * b (Markstein). Used only for b = 255 on byte values and b = 6 on
// the hue, where a test compares the result with true division for every one of the 16,777,216
// colours (so every input the conversion can meet).
inline __m512d DivideByConstant(__m512d a, double b, double reciprocal) {
  const __m512d y = _mm512_set1_pd(reciprocal);
  const __m512d q = _mm512_mul_pd(a, y);
  const __m512d r = _mm512_fnmadd_pd(q, _mm512_set1_pd(b), a);
  return _mm512_fmadd_pd(r, y, q);
}

// ---- Sixteen pixels at a time: 48 bytes split into three planes of 16 int32 lanes with one
// byte shuffle (no gathers of three-byte pixels), and joined back the same way.

struct Planes16 {
  __m512i r, g, b;  // int32 lanes, 0..255
};

inline __mmask64 BytesMask16(int pixels) { return (__mmask64{1} << (3 * pixels)) - 1; }

// Loads `pixels` (1..16) BGR pixels; missing lanes are black.
inline Planes16 Load16(const uint8_t* p, int pixels) {
  alignas(64) static constexpr uint8_t kSplit[64] = {
      0,  3,  6,  9,  12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45,   // blue
      1,  4,  7,  10, 13, 16, 19, 22, 25, 28, 31, 34, 37, 40, 43, 46,   // green
      2,  5,  8,  11, 14, 17, 20, 23, 26, 29, 32, 35, 38, 41, 44, 47,   // red
      63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};
  // A whole group is read as 32 + 16 bytes: plain loads of exactly the group's 48 bytes
  // (masked loads and stores cost several times more on some processors).
  const __m512i raw =
      pixels == 16
          ? _mm512_inserti32x4(_mm512_castsi256_si512(_mm256_loadu_si256(
                                   reinterpret_cast<const __m256i*>(p))),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), 2)
          : _mm512_maskz_loadu_epi8(BytesMask16(pixels), p);
  const __m512i planar = _mm512_permutexvar_epi8(_mm512_load_si512(kSplit), raw);
  Planes16 out;
  out.b = _mm512_cvtepu8_epi32(_mm512_castsi512_si128(planar));
  out.g = _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(planar, 1));
  out.r = _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(planar, 2));
  return out;
}

// Stores `pixels` (1..16) pixels from lanes that already hold 0..255.
inline void Store16(uint8_t* p, int pixels, const Planes16& c) {
  alignas(64) static constexpr uint8_t kJoin[64] = {
      0,  16, 32, 1,  17, 33, 2,  18, 34, 3,  19, 35, 4,  20, 36, 5,
      21, 37, 6,  22, 38, 7,  23, 39, 8,  24, 40, 9,  25, 41, 10, 26,
      42, 11, 27, 43, 12, 28, 44, 13, 29, 45, 14, 30, 46, 15, 31, 47,
      0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0};
  __m512i planar = _mm512_castsi128_si512(_mm512_cvtepi32_epi8(c.b));
  planar = _mm512_inserti32x4(planar, _mm512_cvtepi32_epi8(c.g), 1);
  planar = _mm512_inserti32x4(planar, _mm512_cvtepi32_epi8(c.r), 2);
  const __m512i raw = _mm512_permutexvar_epi8(_mm512_load_si512(kJoin), planar);
  if (pixels == 16) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_castsi512_si256(raw));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm512_extracti32x4_epi32(raw, 2));
  } else {
    _mm512_mask_storeu_epi8(p, BytesMask16(pixels), raw);
  }
}

// The low and high eight lanes of an int32 plane as doubles, and two halves joined back.
inline __m512d LowHalf(__m512i v) { return _mm512_cvtepi32_pd(_mm512_castsi512_si256(v)); }
inline __m512d HighHalf(__m512i v) { return _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(v, 1)); }
inline __m512i Join(__m256i low, __m256i high) {
  return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}
inline __m512i LimitToByte(__m512i v) {
  return _mm512_min_epi32(_mm512_max_epi32(v, _mm512_setzero_si512()), _mm512_set1_epi32(255));
}

// Which channel holds the maximum (red first on a tie, then green, else blue), and whether the
// pixel has colour at all (max != min), for 16 pixels from their bytes. Dividing two different
// bytes by 255 gives two different doubles in the same order, so these are exactly the tests
// RGB2HSL makes on r, g, b.
struct MaxMasks16 {
  __mmask16 rmax, gmax, bmax, colour;
};
inline MaxMasks16 FindMax(const Planes16& px) {
  const __m512i mx = _mm512_max_epi32(_mm512_max_epi32(px.r, px.g), px.b);
  const __m512i mn = _mm512_min_epi32(_mm512_min_epi32(px.r, px.g), px.b);
  MaxMasks16 m;
  m.rmax = _mm512_cmpeq_epi32_mask(px.r, mx);
  m.gmax = _kandn_mask16(m.rmax, _mm512_cmpeq_epi32_mask(px.g, mx));
  m.bmax = _knot_mask16(_kor_mask16(m.rmax, m.gmax));
  m.colour = _mm512_cmpneq_epi32_mask(mx, mn);
  return m;
}

// The masks of eight of those lanes (half 0: lanes 0..7, half 1: lanes 8..15).
struct MaxMasks8 {
  __mmask8 rmax, gmax, bmax, colour;
};
inline MaxMasks8 Half(const MaxMasks16& m, int half) {
  const int s = 8 * half;
  return MaxMasks8{static_cast<__mmask8>(m.rmax >> s), static_cast<__mmask8>(m.gmax >> s),
                   static_cast<__mmask8>(m.bmax >> s), static_cast<__mmask8>(m.colour >> s)};
}

// max / min of two vectors. The plain intrinsics start from an undefined vector, which GCC 12
// reports as used uninitialized where they are inlined deep enough; an all-lanes mask is the
// same instruction without that start.
inline __m512d Max(__m512d a, __m512d b) { return _mm512_mask_max_pd(a, 0xFF, a, b); }
inline __m512d Min(__m512d a, __m512d b) { return _mm512_mask_min_pd(a, 0xFF, a, b); }

// RGB2HSL on byte values held as doubles, with the maximum's channel already known. `index`
// (optional) receives Trunc(L * 100), the tone ranges' table index.
inline Hsl8 RGB2HSL(const Pixels8& px, const MaxMasks8& k, __m256i* index = nullptr) {
  const __m512d r = DivideByConstant(px.r, 255.0, 1.0 / 255.0);
  const __m512d g = DivideByConstant(px.g, 255.0, 1.0 / 255.0);
  const __m512d b = DivideByConstant(px.b, 255.0, 1.0 / 255.0);
  const __m512d mx = Max(Max(r, g), b);
  const __m512d mn = Min(Min(r, g), b);
  const __m512d sum = _mm512_add_pd(mx, mn);
  Hsl8 out;
  // L = sum / 2 is exact, so L * 100 is the same real number as sum * 50 (and rounds alike),
  // and L < 0.5 is sum < 1. A caller that never reads out.l does not pay for it.
  out.l = _mm512_mul_pd(sum, _mm512_set1_pd(0.5));
  if (index) *index = _mm512_cvttpd_epi32(_mm512_mul_pd(sum, _mm512_set1_pd(50.0)));
  const __m512d d = _mm512_sub_pd(mx, mn);
  const __mmask8 dark = _mm512_cmp_pd_mask(sum, _mm512_set1_pd(1.0), _CMP_LT_OQ);
  const __m512d lightDen = _mm512_sub_pd(_mm512_sub_pd(_mm512_set1_pd(2.0), mx), mn);
  const __m512d sden = _mm512_mask_blend_pd(dark, lightDen, sum);
  out.s = _mm512_maskz_div_pd(k.colour, d, sden);
  __m512d num = _mm512_sub_pd(r, g);
  num = _mm512_mask_sub_pd(num, k.gmax, b, r);
  num = _mm512_mask_sub_pd(num, k.rmax, g, b);
  // Grey lanes stay 0 to the end: they count as red maxima, and 0 / 6 is not below 0.
  __m512d h = _mm512_maskz_div_pd(k.colour, num, d);
  h = _mm512_mask_add_pd(h, k.gmax, h, _mm512_set1_pd(2.0));
  h = _mm512_mask_add_pd(h, k.bmax, h, _mm512_set1_pd(4.0));
  h = DivideByConstant(h, 6.0, 1.0 / 6.0);
  out.h = _mm512_mask_add_pd(h, _mm512_cmp_pd_mask(h, _mm512_setzero_pd(), _CMP_LT_OQ), h,
                             _mm512_set1_pd(1.0));
  return out;
}

namespace detail {

inline __m512d Wrap(__m512d t) {
  const __m512d one = _mm512_set1_pd(1.0);
  const __mmask8 below = _mm512_cmp_pd_mask(t, _mm512_setzero_pd(), _CMP_LT_OQ);
  const __mmask8 above = _mm512_cmp_pd_mask(t, one, _CMP_GT_OQ);
  t = _mm512_mask_add_pd(t, below, t, one);
  return _mm512_mask_sub_pd(t, above, t, one);
}

inline __m512d Clamp01(__m512d v) {
  v = _mm512_mask_mov_pd(v, _mm512_cmp_pd_mask(v, _mm512_setzero_pd(), _CMP_LT_OQ),
                         _mm512_setzero_pd());
  return _mm512_mask_mov_pd(v, _mm512_cmp_pd_mask(v, _mm512_set1_pd(1.0), _CMP_GT_OQ),
                            _mm512_set1_pd(1.0));
}

// HueLimits() in every lane; made once per row (HueLimits() is a call).
struct Limits {
  __m512d sixth, twoThirds;
  Limits()
      : sixth(_mm512_set1_pd(HueLimits().sixth)),
        twoThirds(_mm512_set1_pd(HueLimits().twoThirds)) {}
};

// The shared terms of HSL2RGB's channels.
struct Ramp {
  __m512d p, q, qp, qp6, sixth, twoThirds;
};


inline Ramp MakeRamp(__m512d s, __m512d l, const Limits& limits) {
  const __mmask8 dark = _mm512_cmp_pd_mask(l, _mm512_set1_pd(0.5), _CMP_LE_OQ);
  const __m512d qLight = _mm512_sub_pd(_mm512_add_pd(l, s), _mm512_mul_pd(l, s));
  Ramp k;
  k.q = _mm512_mask_mul_pd(qLight, dark, l, _mm512_add_pd(_mm512_set1_pd(1.0), s));
  k.p = _mm512_sub_pd(_mm512_mul_pd(_mm512_set1_pd(2.0), l), k.q);
  k.qp = _mm512_sub_pd(k.q, k.p);
  k.qp6 = _mm512_mul_pd(k.qp, _mm512_set1_pd(6.0));
  k.sixth = limits.sixth;
  k.twoThirds = limits.twoThirds;
  return k;
}

// HueToChannel on an already wrapped t: rising p + (q - p) * 6 * t, then q, then falling
// p + (q - p) * (2/3 - t) * 6, then p.
inline __m512d Channel(const Ramp& k, __m512d t) {
  const __m512d rising = _mm512_add_pd(k.p, _mm512_mul_pd(k.qp6, t));
  const __m512d falling = _mm512_add_pd(
      k.p, _mm512_mul_pd(_mm512_mul_pd(k.qp, _mm512_sub_pd(_mm512_set1_pd(2.0 / 3.0), t)),
                         _mm512_set1_pd(6.0)));
  __m512d v = _mm512_mask_mov_pd(k.p, _mm512_cmp_pd_mask(t, k.twoThirds, _CMP_LT_OQ), falling);
  v = _mm512_mask_mov_pd(v, _mm512_cmp_pd_mask(t, _mm512_set1_pd(0.5), _CMP_LT_OQ), k.q);
  return _mm512_mask_mov_pd(v, _mm512_cmp_pd_mask(t, k.sixth, _CMP_LT_OQ), rising);
}

struct Rgb8d {
  __m512d r, g, b;
};

// The three channels of HSL2RGB from their wrapped t. The hue places the three t a third of a
// turn apart, so at most one of them lies on a ramp (rising or falling); the others are q or p.
// That one ramp is computed once, from the t of its channel, instead of both ramps for all three
// channels; the tests that pick the ramp and the plateaus are the reference's own comparisons.
// Rounding of h +- 1/3 can put two channels on ramps at once right at a sector edge: eight
// pixels with such a lane take the plain per-channel form.
//
// A grey pixel (s = 0) needs no lane of its own: then q = l, p = 2l - l = l, q - p = 0 and both
// ramps are l + 0 exactly, so every channel is l, which is the reference's grey result.
inline Rgb8d Channels(const Ramp& k, __m512d tr, __m512d tg, __m512d tb) {
  const __m512d half = _mm512_set1_pd(0.5);
  const __mmask8 r6 = _mm512_cmp_pd_mask(tr, k.sixth, _CMP_LT_OQ);
  const __mmask8 r2 = _mm512_cmp_pd_mask(tr, half, _CMP_LT_OQ);
  const __mmask8 r3 = _mm512_cmp_pd_mask(tr, k.twoThirds, _CMP_LT_OQ);
  const __mmask8 g6 = _mm512_cmp_pd_mask(tg, k.sixth, _CMP_LT_OQ);
  const __mmask8 g2 = _mm512_cmp_pd_mask(tg, half, _CMP_LT_OQ);
  const __mmask8 g3 = _mm512_cmp_pd_mask(tg, k.twoThirds, _CMP_LT_OQ);
  const __mmask8 b6 = _mm512_cmp_pd_mask(tb, k.sixth, _CMP_LT_OQ);
  const __mmask8 b2 = _mm512_cmp_pd_mask(tb, half, _CMP_LT_OQ);
  const __mmask8 b3 = _mm512_cmp_pd_mask(tb, k.twoThirds, _CMP_LT_OQ);
  // On a ramp: rising (t < sixth) or falling (0.5 <= t < twoThirds); sixth < 0.5 < twoThirds.
  const unsigned ir = r6 | (r3 & ~r2), ig = g6 | (g3 & ~g2), ib = b6 | (b3 & ~b2);
  if (((ir & ig) | (ib & (ir | ig))) & 0xFF)
    return Rgb8d{Channel(k, tr), Channel(k, tg), Channel(k, tb)};
  const __mmask8 onR = static_cast<__mmask8>(ir), onB = static_cast<__mmask8>(ib);
  const __m512d t = _mm512_mask_mov_pd(_mm512_mask_mov_pd(tg, onR, tr), onB, tb);
  const __mmask8 rising = static_cast<__mmask8>((ir & r6) | (ig & g6) | (ib & b6));
  const __m512d up = _mm512_add_pd(k.p, _mm512_mul_pd(k.qp6, t));
  const __m512d down = _mm512_add_pd(
      k.p, _mm512_mul_pd(_mm512_mul_pd(k.qp, _mm512_sub_pd(_mm512_set1_pd(2.0 / 3.0), t)),
                         _mm512_set1_pd(6.0)));
  const __m512d ramp = _mm512_mask_blend_pd(rising, down, up);
  return Rgb8d{_mm512_mask_mov_pd(_mm512_mask_blend_pd(r2, k.p, k.q), onR, ramp),
               _mm512_mask_mov_pd(_mm512_mask_blend_pd(g2, k.p, k.q), static_cast<__mmask8>(ig), ramp),
               _mm512_mask_mov_pd(_mm512_mask_blend_pd(b2, k.p, k.q), onB, ramp)};
}

// Limits v * 255 to 0..255, then rounds to nearest, halves to even (the conversion's default
// mode), as the scalar UnitToByte does.
inline __m256i LimitAndRound(__m512d x) {
  const __m512d top = _mm512_set1_pd(255.0);
  x = _mm512_mask_mov_pd(x, _mm512_cmp_pd_mask(x, _mm512_setzero_pd(), _CMP_LT_OQ),
                         _mm512_setzero_pd());
  x = _mm512_mask_mov_pd(x, _mm512_cmp_pd_mask(x, top, _CMP_GT_OQ), top);
  return _mm512_cvtpd_epi32(x);
}

// Round(v * 255) as int32. A channel value of HSL2RGB never exceeds q <= 1, so v * 255 can only
// leave the int32 range downwards (a far negative hue shift), where the conversion's INT_MIN
// still limits to 0: integer limits afterwards (LimitToByte, or the clamp in UnitToByte) give
// the scalar UnitToByte's byte.
inline __m256i ScaleAndRound(__m512d v) {
  return _mm512_cvtpd_epi32(_mm512_mul_pd(v, _mm512_set1_pd(255.0)));
}

inline __m256i UnitToByte(__m512d v) {
  const __m256i i = ScaleAndRound(v);
  return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

}  // namespace detail

// HSL2RGB for any h, s, l (wrapped and clamped as the scalar reference does).
inline Bytes8 HSL2RGB(__m512d h, __m512d s, __m512d l, const detail::Limits& limits) {
  h = detail::Wrap(h);
  s = detail::Clamp01(s);
  l = detail::Clamp01(l);
  const detail::Ramp k = detail::MakeRamp(s, l, limits);
  const __m512d third = _mm512_set1_pd(1.0 / 3.0);
  const detail::Rgb8d v = detail::Channels(k, detail::Wrap(_mm512_add_pd(h, third)),
                                           detail::Wrap(h), detail::Wrap(_mm512_sub_pd(h, third)));
  return Bytes8{detail::UnitToByte(v.r), detail::UnitToByte(v.g), detail::UnitToByte(v.b)};
}

// HSL2RGB for values RGB2HSL produced (h in [0, 1], s in [0, 1]) and l in [0, 1]: every wrap and
// clamp of the reference is then a no-op except the ones kept here (h + 1/3 may pass 1, h - 1/3
// may fall below 0). The results are Round(v * 255) without the final limits (apply
// LimitToByte).
inline Bytes8 HSL2RGBInRange(__m512d h, __m512d s, __m512d l, const detail::Limits& limits) {
  const detail::Ramp k = detail::MakeRamp(s, l, limits);
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d third = _mm512_set1_pd(1.0 / 3.0);
  __m512d tr = _mm512_add_pd(h, third);
  tr = _mm512_mask_sub_pd(tr, _mm512_cmp_pd_mask(tr, one, _CMP_GT_OQ), tr, one);
  __m512d tb = _mm512_sub_pd(h, third);
  tb = _mm512_mask_add_pd(tb, _mm512_cmp_pd_mask(tb, _mm512_setzero_pd(), _CMP_LT_OQ), tb, one);
  const detail::Rgb8d v = detail::Channels(k, tr, h, tb);
  return Bytes8{detail::ScaleAndRound(v.r), detail::ScaleAndRound(v.g), detail::ScaleAndRound(v.b)};
}

// HSL2RGB for h in [-1, 2] (a hue from RGB2HSL plus a shift of at most one turn) and any s, l:
// after the wrap of h, h is in [0, 1] and only the wraps of h + 1/3 and h - 1/3 can act, as in
// HSL2RGBInRange. The results are Round(v * 255) without the final limits (apply LimitToByte).
inline Bytes8 HSL2RGBNearRange(__m512d h, __m512d s, __m512d l, const detail::Limits& limits) {
  return HSL2RGBInRange(detail::Wrap(h), detail::Clamp01(s), detail::Clamp01(l), limits);
}

}  // namespace vantrel::hsl_avx512
