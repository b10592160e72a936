#pragma once
// The AVX2 + FMA instruction set as traits for the vector kernels written once as templates:
// the HSL-based steps (core/image/hsl_vector.h), the shear mixes (core/proc/shear_vector.h) and
// the lens offsets (core/proc/lens_vector.h), for processors without AVX-512. Include only from
// *_avx2.cpp files.
//
// A group is eight pixels, split into three planes of int32 lanes with byte shuffles; the
// doubles run as two halves of four lanes; lane masks are all-ones double lanes (blends).
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/image/hsl_vector.h"

namespace vantrel::hsl_vector {

struct Avx2 {
  static constexpr int kLanes = 4;
  static constexpr int kPixels = 8;
  using D = __m256d;
  using M = __m256d;
  using I = __m128i;
  using Plane = __m256i;
  using PlaneMask = __m256i;  // all-ones int32 lanes

  // ---- doubles
  static D Set(double v) { return _mm256_set1_pd(v); }
  static D Zero() { return _mm256_setzero_pd(); }
  static D Add(D a, D b) { return _mm256_add_pd(a, b); }
  static D Sub(D a, D b) { return _mm256_sub_pd(a, b); }
  static D Mul(D a, D b) { return _mm256_mul_pd(a, b); }
  static D Div(D a, D b) { return _mm256_div_pd(a, b); }
  static D Max(D a, D b) { return _mm256_max_pd(a, b); }
  static D Min(D a, D b) { return _mm256_min_pd(a, b); }
  static D Fmadd(D a, D b, D c) { return _mm256_fmadd_pd(a, b, c); }    // a * b + c
  static D Fnmadd(D a, D b, D c) { return _mm256_fnmadd_pd(a, b, c); }  // c - a * b
  static D LoadDoubles(const double* p) { return _mm256_load_pd(p); }
  static void StoreDoubles(double* p, D v) { _mm256_store_pd(p, v); }
  static I TruncToInt(D v) { return _mm256_cvttpd_epi32(v); }
  static I RoundToInt(D v) { return _mm256_cvtpd_epi32(v); }  // halves to even
  static D Gather(const double* table, I index) { return _mm256_i32gather_pd(table, index, 8); }
  static D Sqrt(D v) { return _mm256_sqrt_pd(v); }
  static void StoreInts(int32_t* p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

  // ---- lane masks
  static M Lt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static M Le(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
  static M Gt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static M Ge(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  static M And(M a, M b) { return _mm256_and_pd(a, b); }
  static M Or(M a, M b) { return _mm256_or_pd(a, b); }
  static M AndNot(M a, M b) { return _mm256_andnot_pd(a, b); }  // ~a & b
  static M NoLanes() { return _mm256_setzero_pd(); }
  static M AllLanes() { return _mm256_castsi256_pd(_mm256_set1_epi32(-1)); }
  static bool Any(M m) { return _mm256_movemask_pd(m) != 0; }
  static D Pick(D a, D b, M m) { return _mm256_blendv_pd(a, b, m); }  // m ? b : a
  static D ZeroUnless(M m, D v) { return _mm256_and_pd(m, v); }
  static D DivOrZero(M m, D a, D b) { return _mm256_and_pd(m, _mm256_div_pd(a, b)); }
  static D AddWhere(D src, M m, D a, D b) { return Pick(src, _mm256_add_pd(a, b), m); }
  static D SubWhere(D src, M m, D a, D b) { return Pick(src, _mm256_sub_pd(a, b), m); }
  static D MulWhere(D src, M m, D a, D b) { return Pick(src, _mm256_mul_pd(a, b), m); }
  static D DivWhere(D src, M m, D a, D b) { return Pick(src, _mm256_div_pd(a, b), m); }

  // ---- 16-bit lanes: sixteen bytes widened to one register; the ends of runs by the scalar loop
  static constexpr size_t kWordLanes = 16;
  static constexpr bool kMaskedTail = false;
  using W = __m256i;
  static W WidenBytes(const uint8_t* at) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
  }
  static W SetWords(int v) { return _mm256_set1_epi16(static_cast<int16_t>(v)); }
  static W LoadWords(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static W AddWords(W a, W b) { return _mm256_add_epi16(a, b); }
  static W SubWords(W a, W b) { return _mm256_sub_epi16(a, b); }
  static W Times8(W a) { return _mm256_slli_epi16(a, 3); }
  static W MulHighRound(W a, W b) { return _mm256_mulhrs_epi16(a, b); }  // (a b + 2^14) >> 15
  // Lanes of 0..255 back to bytes: packus works per 128-bit lane, and the 64-bit permutation
  // puts the halves back in order.
  static void StoreBytes(uint8_t* out, W lo, W hi) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8));
  }
  static void StoreBytes(uint8_t* out, W v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0xD8)));
  }

  // ---- a group of eight pixels
  struct Planes {
    Plane r, g, b;
  };
  // Which channel holds the maximum (red first on a tie, then green, else blue) and whether the
  // pixel has colour (max != min): for the group, and for one half as double lane masks.
  struct GroupMasks {
    PlaneMask rmax, gmax, bmax, colour;
  };
  struct Masks {
    M rmax, gmax, bmax, colour;
  };

  // Loads `pixels` (1..8) BGR pixels; missing lanes are black.
  static Planes Load(const uint8_t* p, int pixels) {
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
    return Planes{plane(2), plane(1), plane(0)};
  }

  // Stores `pixels` (1..8) pixels; lanes below 0 give 0 and lanes above 255 give 255 (the packs
  // saturate: int32 to int16 signed, then int16 to uint8), so no limits are needed before.
  static void Store(uint8_t* p, int pixels, const Planes& c) {
    // Per 128-bit lane: b0..b3 g0..g3 r0..r3 0 0 0 0 (pixels 0..3, then 4..7 in the high lane).
    const __m256i bg = _mm256_packs_epi32(c.b, c.g);
    const __m256i r0 = _mm256_packs_epi32(c.r, _mm256_setzero_si256());
    const __m256i planar = _mm256_packus_epi16(bg, r0);
    const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -128, -128,
                                                -128, -128, 0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11,
                                                -128, -128, -128, -128);
    const __m256i mixed = _mm256_shuffle_epi8(planar, interleave);
    // 12 bytes from each lane, next to each other.
    const __m256i packed =
        _mm256_permutevar8x32_epi32(mixed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    if (pixels == 8) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(packed, 1));
      return;
    }
    alignas(32) uint8_t tail[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(tail), packed);
    std::memcpy(p, tail, static_cast<size_t>(3 * pixels));
  }

  static D LowHalf(Plane v) { return _mm256_cvtepi32_pd(_mm256_castsi256_si128(v)); }
  static D HighHalf(Plane v) { return _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)); }
  static Plane Join(I low, I high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
  }
  static Plane LimitToByte(Plane v) {
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
  }

  // Found on the bytes: two different bytes divided by 255 give two different doubles in the
  // same order, so these are exactly RGB2HSL's tests on r, g, b.
  static GroupMasks FindMax(const Planes& px) {
    const __m256i mx = _mm256_max_epi32(_mm256_max_epi32(px.r, px.g), px.b);
    const __m256i mn = _mm256_min_epi32(_mm256_min_epi32(px.r, px.g), px.b);
    const __m256i ones = _mm256_set1_epi32(-1);
    GroupMasks m;
    m.rmax = _mm256_cmpeq_epi32(px.r, mx);
    m.gmax = _mm256_andnot_si256(m.rmax, _mm256_cmpeq_epi32(px.g, mx));
    m.bmax = _mm256_xor_si256(_mm256_or_si256(m.rmax, m.gmax), ones);
    m.colour = _mm256_xor_si256(_mm256_cmpeq_epi32(mx, mn), ones);
    return m;
  }
  static Masks Half(const GroupMasks& m, int half) {
    return Masks{WideMask(m.rmax, half), WideMask(m.gmax, half), WideMask(m.bmax, half),
                 WideMask(m.colour, half)};
  }
  // The lane masks of both halves as one mask of the group's int32 lanes.
  static PlaneMask JoinMasks(M low, M high) { return Join(Narrow(low), Narrow(high)); }
  static Plane PickPlane(Plane a, Plane b, PlaneMask m) { return _mm256_blendv_epi8(a, b, m); }

 private:
  // Sign-extends the low or high four int32 mask lanes to four 64-bit lanes.
  static M WideMask(__m256i m, int half) {
    return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(half == 0 ? _mm256_castsi256_si128(m)
                                                               : _mm256_extracti128_si256(m, 1)));
  }
  // Four 64-bit lane masks to four int32 lane masks.
  static __m128i Narrow(M m) {
    const __m256i picked = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(m),
                                                       _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0));
    return _mm256_castsi256_si128(picked);
  }
};

}  // namespace vantrel::hsl_vector
