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

// RGB2HSL on byte values held as doubles.
inline Hsl8 RGB2HSL(const Pixels8& px) {
  const __m512d zero = _mm512_setzero_pd();
  const __m512d r = DivideByConstant(px.r, 255.0, 1.0 / 255.0);
  const __m512d g = DivideByConstant(px.g, 255.0, 1.0 / 255.0);
  const __m512d b = DivideByConstant(px.b, 255.0, 1.0 / 255.0);
  const __m512d mx = _mm512_max_pd(_mm512_max_pd(r, g), b);
  const __m512d mn = _mm512_min_pd(_mm512_min_pd(r, g), b);
  const __m512d sum = _mm512_add_pd(mx, mn);
  Hsl8 out;
  out.l = _mm512_mul_pd(sum, _mm512_set1_pd(0.5));  // halving is exact either way
  const __mmask8 colour = _mm512_cmp_pd_mask(mx, mn, _CMP_NEQ_OQ);
  const __m512d d = _mm512_sub_pd(mx, mn);
  const __mmask8 dark = _mm512_cmp_pd_mask(out.l, _mm512_set1_pd(0.5), _CMP_LT_OQ);
  const __m512d lightDen = _mm512_sub_pd(_mm512_sub_pd(_mm512_set1_pd(2.0), mx), mn);
  const __m512d sden = _mm512_mask_blend_pd(dark, lightDen, sum);
  out.s = _mm512_maskz_div_pd(colour, d, sden);
  const __mmask8 rmax = _mm512_cmp_pd_mask(r, mx, _CMP_EQ_OQ);
  const __mmask8 gmax = _mm512_kandn(rmax, _mm512_cmp_pd_mask(g, mx, _CMP_EQ_OQ));
  const __mmask8 bmax = _mm512_kandn(rmax, _mm512_knot(gmax));
  __m512d num = _mm512_sub_pd(r, g);
  num = _mm512_mask_sub_pd(num, gmax, b, r);
  num = _mm512_mask_sub_pd(num, rmax, g, b);
  __m512d h = _mm512_maskz_div_pd(colour, num, d);
  h = _mm512_mask_add_pd(h, gmax, h, _mm512_set1_pd(2.0));
  h = _mm512_mask_add_pd(h, bmax, h, _mm512_set1_pd(4.0));
  h = DivideByConstant(h, 6.0, 1.0 / 6.0);
  h = _mm512_mask_add_pd(h, _mm512_cmp_pd_mask(h, zero, _CMP_LT_OQ), h, _mm512_set1_pd(1.0));
  out.h = _mm512_mask_mov_pd(zero, colour, h);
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

inline __m512d HueToChannel(__m512d p, __m512d q, __m512d t) {
  t = Wrap(t);
  const __m512d qp = _mm512_sub_pd(q, p);
  const __m512d rising = _mm512_add_pd(p, _mm512_mul_pd(_mm512_mul_pd(qp, _mm512_set1_pd(6.0)), t));
  const __m512d falling = _mm512_add_pd(
      p, _mm512_mul_pd(_mm512_mul_pd(qp, _mm512_sub_pd(_mm512_set1_pd(2.0 / 3.0), t)),
                       _mm512_set1_pd(6.0)));
  const __m512d one = _mm512_set1_pd(1.0);
  const __mmask8 c6 = _mm512_cmp_pd_mask(_mm512_mul_pd(_mm512_set1_pd(6.0), t), one, _CMP_LT_OQ);
  const __mmask8 c2 = _mm512_cmp_pd_mask(_mm512_mul_pd(_mm512_set1_pd(2.0), t), one, _CMP_LT_OQ);
  const __mmask8 c3 = _mm512_cmp_pd_mask(_mm512_mul_pd(_mm512_set1_pd(3.0), t),
                                         _mm512_set1_pd(2.0), _CMP_LT_OQ);
  __m512d v = _mm512_mask_mov_pd(p, c3, falling);
  v = _mm512_mask_mov_pd(v, c2, q);
  return _mm512_mask_mov_pd(v, c6, rising);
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

// A channel value of HSL2RGB never exceeds q <= 1, so v * 255 can only leave the int32 range
// downwards (a far negative hue shift), where the conversion's INT_MIN still limits to 0: the
// cheaper integer limits give the scalar UnitToByte's byte.
inline __m256i UnitToByte(__m512d v) {
  const __m256i i = _mm512_cvtpd_epi32(_mm512_mul_pd(v, _mm512_set1_pd(255.0)));
  return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

}  // namespace detail

inline Bytes8 HSL2RGB(__m512d h, __m512d s, __m512d l) {
  h = detail::Wrap(h);
  s = detail::Clamp01(s);
  l = detail::Clamp01(l);
  const __m512d one = _mm512_set1_pd(1.0);
  const __mmask8 dark = _mm512_cmp_pd_mask(l, _mm512_set1_pd(0.5), _CMP_LE_OQ);
  const __m512d qLight = _mm512_sub_pd(_mm512_add_pd(l, s), _mm512_mul_pd(l, s));
  const __m512d q = _mm512_mask_mul_pd(qLight, dark, l, _mm512_add_pd(one, s));
  const __m512d p = _mm512_sub_pd(_mm512_mul_pd(_mm512_set1_pd(2.0), l), q);
  const __m512d third = _mm512_set1_pd(1.0 / 3.0);
  const __mmask8 grey = _mm512_cmp_pd_mask(s, _mm512_setzero_pd(), _CMP_EQ_OQ);
  const __m512d r = _mm512_mask_mov_pd(detail::HueToChannel(p, q, _mm512_add_pd(h, third)), grey, l);
  const __m512d g = _mm512_mask_mov_pd(detail::HueToChannel(p, q, h), grey, l);
  const __m512d b = _mm512_mask_mov_pd(detail::HueToChannel(p, q, _mm512_sub_pd(h, third)), grey, l);
  return Bytes8{detail::UnitToByte(r), detail::UnitToByte(g), detail::UnitToByte(b)};
}

}  // namespace vantrel::hsl_avx512
