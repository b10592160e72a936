#pragma once
// The AVX-512 instruction set as traits for the vector kernels written once as templates: the
// HSL-based steps (core/image/hsl_vector.h), the shear mixes (core/proc/shear_vector.h) and the
// lens offsets (core/proc/lens_vector.h). Include only from *_avx512.cpp files: it needs
// AVX-512 F/BW/VL/DQ and VBMI.
//
// A group is sixteen pixels: 48 bytes split into three planes of 16 int32 lanes with one byte
// shuffle (no gathers of three-byte pixels), and joined back the same way; the doubles run as
// two halves of eight lanes; lane masks are mask registers, so the "where" forms are single
// masked instructions.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "core/image/hsl_vector.h"

namespace vantrel::hsl_vector {

struct Avx512 {
  static constexpr int kLanes = 8;
  static constexpr int kPixels = 16;
  using D = __m512d;
  using M = __mmask8;
  using I = __m256i;
  using Plane = __m512i;
  using PlaneMask = __mmask16;

  // ---- doubles
  static D Set(double v) { return _mm512_set1_pd(v); }
  static D Zero() { return _mm512_setzero_pd(); }
  static D Add(D a, D b) { return _mm512_add_pd(a, b); }
  static D Sub(D a, D b) { return _mm512_sub_pd(a, b); }
  static D Mul(D a, D b) { return _mm512_mul_pd(a, b); }
  static D Div(D a, D b) { return _mm512_div_pd(a, b); }
  // The plain max / min intrinsics start from an undefined vector, which GCC 12 reports as used
  // uninitialized where they are inlined deep enough; an all-lanes mask is the same instruction
  // without that start.
  static D Max(D a, D b) { return _mm512_mask_max_pd(a, 0xFF, a, b); }
  static D Min(D a, D b) { return _mm512_mask_min_pd(a, 0xFF, a, b); }
  static D Fmadd(D a, D b, D c) { return _mm512_fmadd_pd(a, b, c); }    // a * b + c
  static D Fnmadd(D a, D b, D c) { return _mm512_fnmadd_pd(a, b, c); }  // c - a * b
  static D LoadDoubles(const double* p) { return _mm512_load_pd(p); }
  static void StoreDoubles(double* p, D v) { _mm512_store_pd(p, v); }
  static I TruncToInt(D v) { return _mm512_cvttpd_epi32(v); }
  static I RoundToInt(D v) { return _mm512_cvtpd_epi32(v); }  // halves to even
  static D Gather(const double* table, I index) { return _mm512_i32gather_pd(index, table, 8); }
  static D Sqrt(D v) { return _mm512_sqrt_pd(v); }
  static void StoreInts(int32_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

  // ---- lane masks
  static M Lt(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  static M Le(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ); }
  static M Gt(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  static M Ge(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
  static M And(M a, M b) { return static_cast<M>(a & b); }
  static M Or(M a, M b) { return static_cast<M>(a | b); }
  static M AndNot(M a, M b) { return static_cast<M>(~a & b); }  // ~a & b
  static M NoLanes() { return 0; }
  static M AllLanes() { return 0xFF; }
  static bool Any(M m) { return m != 0; }
  static D Pick(D a, D b, M m) { return _mm512_mask_mov_pd(a, m, b); }  // m ? b : a
  static D ZeroUnless(M m, D v) { return _mm512_maskz_mov_pd(m, v); }
  static D DivOrZero(M m, D a, D b) { return _mm512_maskz_div_pd(m, a, b); }
  static D AddWhere(D src, M m, D a, D b) { return _mm512_mask_add_pd(src, m, a, b); }
  static D SubWhere(D src, M m, D a, D b) { return _mm512_mask_sub_pd(src, m, a, b); }
  static D MulWhere(D src, M m, D a, D b) { return _mm512_mask_mul_pd(src, m, a, b); }
  static D DivWhere(D src, M m, D a, D b) { return _mm512_mask_div_pd(src, m, a, b); }

  // ---- 16-bit lanes: 32 bytes widened to one register; the ends of runs under masks (the runs
  // of the shear's column pass are short, tens of bytes)
  static constexpr size_t kWordLanes = 32;
  static constexpr bool kMaskedTail = true;
  using W = __m512i;
  using WordMask = __mmask32;
  static W WidenBytes(const uint8_t* at) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
  }
  static W SetWords(int v) { return _mm512_set1_epi16(static_cast<int16_t>(v)); }
  static W LoadWords(const uint16_t* p) { return _mm512_loadu_si512(p); }
  static W AddWords(W a, W b) { return _mm512_add_epi16(a, b); }
  static W SubWords(W a, W b) { return _mm512_sub_epi16(a, b); }
  static W Times8(W a) { return _mm512_slli_epi16(a, 3); }
  static W MulHighRound(W a, W b) { return _mm512_mulhrs_epi16(a, b); }  // (a b + 2^14) >> 15
  // Lanes of 0..255 back to bytes.
  static void StoreBytes(uint8_t* out, W v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_cvtepi16_epi8(v));
  }
  static void StoreBytes(uint8_t* out, W lo, W hi) {
    StoreBytes(out, lo);
    StoreBytes(out + kWordLanes, hi);
  }
  static WordMask FirstLanes(size_t n) { return static_cast<WordMask>((uint64_t{1} << n) - 1); }  // n < 32
  static W WidenBytes(WordMask m, const uint8_t* at) { return _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(m, at)); }
  static W LoadWords(WordMask m, const uint16_t* p) { return _mm512_maskz_loadu_epi16(m, p); }
  static void StoreBytes(WordMask m, uint8_t* out, W v) { _mm256_mask_storeu_epi8(out, m, _mm512_cvtepi16_epi8(v)); }

  // ---- a group of sixteen pixels
  struct Planes {
    Plane r, g, b;
  };
  // Which channel holds the maximum (red first on a tie, then green, else blue) and whether the
  // pixel has colour at all (max != min): for the group, and for one half of eight lanes.
  struct GroupMasks {
    PlaneMask rmax, gmax, bmax, colour;
  };
  struct Masks {
    M rmax, gmax, bmax, colour;
  };

  // Loads `pixels` (1..16) BGR pixels; missing lanes are black.
  static Planes Load(const uint8_t* p, int pixels) {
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
            : _mm512_maskz_loadu_epi8(BytesMask(pixels), p);
    const __m512i planar = _mm512_permutexvar_epi8(_mm512_load_si512(kSplit), raw);
    Planes out;
    out.b = _mm512_cvtepu8_epi32(_mm512_castsi512_si128(planar));
    out.g = _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(planar, 1));
    out.r = _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(planar, 2));
    return out;
  }

  // Stores `pixels` (1..16) pixels, each lane limited to 0..255 first.
  static void Store(uint8_t* p, int pixels, const Planes& c) {
    alignas(64) static constexpr uint8_t kJoin[64] = {
        0,  16, 32, 1,  17, 33, 2,  18, 34, 3,  19, 35, 4,  20, 36, 5,
        21, 37, 6,  22, 38, 7,  23, 39, 8,  24, 40, 9,  25, 41, 10, 26,
        42, 11, 27, 43, 12, 28, 44, 13, 29, 45, 14, 30, 46, 15, 31, 47,
        0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0};
    __m512i planar = _mm512_castsi128_si512(_mm512_cvtepi32_epi8(LimitToByte(c.b)));
    planar = _mm512_inserti32x4(planar, _mm512_cvtepi32_epi8(LimitToByte(c.g)), 1);
    planar = _mm512_inserti32x4(planar, _mm512_cvtepi32_epi8(LimitToByte(c.r)), 2);
    const __m512i raw = _mm512_permutexvar_epi8(_mm512_load_si512(kJoin), planar);
    if (pixels == 16) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_castsi512_si256(raw));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm512_extracti32x4_epi32(raw, 2));
    } else {
      _mm512_mask_storeu_epi8(p, BytesMask(pixels), raw);
    }
  }

  // The low and high eight lanes of an int32 plane as doubles, and two halves joined back.
  static D LowHalf(Plane v) { return _mm512_cvtepi32_pd(_mm512_castsi512_si256(v)); }
  static D HighHalf(Plane v) { return _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(v, 1)); }
  static Plane Join(I low, I high) {
    return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
  }
  static Plane LimitToByte(Plane v) {
    return _mm512_min_epi32(_mm512_max_epi32(v, _mm512_setzero_si512()), _mm512_set1_epi32(255));
  }

  // Found on the bytes: dividing two different bytes by 255 gives two different doubles in the
  // same order, so these are exactly the tests RGB2HSL makes on r, g, b.
  static GroupMasks FindMax(const Planes& px) {
    const __m512i mx = _mm512_max_epi32(_mm512_max_epi32(px.r, px.g), px.b);
    const __m512i mn = _mm512_min_epi32(_mm512_min_epi32(px.r, px.g), px.b);
    GroupMasks m;
    m.rmax = _mm512_cmpeq_epi32_mask(px.r, mx);
    m.gmax = _kandn_mask16(m.rmax, _mm512_cmpeq_epi32_mask(px.g, mx));
    m.bmax = _knot_mask16(_kor_mask16(m.rmax, m.gmax));
    m.colour = _mm512_cmpneq_epi32_mask(mx, mn);
    return m;
  }
  // The masks of eight of those lanes (half 0: lanes 0..7, half 1: lanes 8..15).
  static Masks Half(const GroupMasks& m, int half) {
    const int s = 8 * half;
    return Masks{static_cast<M>(m.rmax >> s), static_cast<M>(m.gmax >> s),
                 static_cast<M>(m.bmax >> s), static_cast<M>(m.colour >> s)};
  }
  static PlaneMask JoinMasks(M low, M high) { return static_cast<PlaneMask>(low | (high << 8)); }
  static Plane PickPlane(Plane a, Plane b, PlaneMask m) { return _mm512_mask_mov_epi32(a, m, b); }

 private:
  static __mmask64 BytesMask(int pixels) { return (__mmask64{1} << (3 * pixels)) - 1; }
};

}  // namespace vantrel::hsl_vector
