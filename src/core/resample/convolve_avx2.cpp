// AVX2 passes of the separable integer convolution (convolve.h). They compute the same integer
// sums as the scalar reference and turn them into samples by the same rules:
//  - Shift14: (sum + 2^13) >> 14, clamped;
//  - Divide: sum / total truncated toward zero, clamped. Here as trunc(sum * (1/total) + 1e-4)
//    in single precision. Sums stay below 2^24 (exact as floats) and totals within +-4096 (the
//    caller checks), so the product is within 4e-5 of the true quotient for every quotient that
//    survives the clamp: a non-integer quotient is at least 1/4096 > 1.4e-4 from the integers and
//    keeps its truncation; an integer quotient lands just above itself. Negative quotients clamp
//    to 0 either way.
#include <immintrin.h>

#include <cstdint>

#include "core/resample/convolve.h"

namespace vantrel::resample_detail {

namespace {

inline __m128i ToSamples(__m128i sum, int shift14, float reciprocal) {
  if (shift14) return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(8192)), 14);
  const __m128 q = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(sum), _mm_set1_ps(reciprocal)),
                              _mm_set1_ps(1e-4f));
  return _mm_cvttps_epi32(q);
}

inline __m256i ToSamples256(__m256i sum, int shift14, __m256 reciprocal) {
  if (shift14) return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(8192)), 14);
  const __m256 q = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(sum), reciprocal),
                                 _mm256_set1_ps(1e-4f));
  return _mm256_cvttps_epi32(q);
}

}  // namespace

// 3-channel rows: outputs 0..count-1 whose window is marked safe. Each 4-tap group is one
// 16-byte load broadcast to both halves; the shuffle makes 16-bit (pixel a, pixel b) pairs per
// channel, pixels 0/1 in the low half and 2/3 in the high half, and madd applies the weights.
// Stores four bytes per pixel (the caller keeps the row's last pixel for itself).
void HorizontalRow8x3_AVX2(const uint8_t* row, const TapsView& t, int count, uint8_t* out) {
  const __m256i ctrl = _mm256_setr_epi8(0, -128, 3, -128, 1, -128, 4, -128, 2, -128, 5, -128,
                                        -128, -128, -128, -128, 6, -128, 9, -128, 7, -128, 10,
                                        -128, 8, -128, 11, -128, -128, -128, -128, -128);
  for (int k = 0; k < count; ++k) {
    if (!t.vectorSafe[k]) continue;
    const uint8_t* p = row + 3 * static_cast<size_t>(t.lo[k]);
    const int16_t* w = t.packed + t.wstart[k];
    const int g = t.groups[k];
    __m256i acc = _mm256_setzero_si256();
    for (int i = 0; i < g; ++i) {
      const __m256i v =
          _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12 * i)));
      const __m256i pairs = _mm256_shuffle_epi8(v, ctrl);
      acc = _mm256_add_epi32(
          acc, _mm256_madd_epi16(pairs, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 16 * i))));
    }
    const __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    const __m128i q = ToSamples(sum, t.shift14, t.reciprocal ? t.reciprocal[k] : 0.f);
    const __m128i b = _mm_packus_epi16(_mm_packus_epi32(q, q), _mm_setzero_si128());
    const int32_t four = _mm_cvtsi128_si32(b);
    __builtin_memcpy(out + 3 * static_cast<size_t>(k), &four, 4);
  }
}

// One target row from pairs of work rows: out[x] from sum over pairs of wa * a[x] + wb * b[x];
// pairWeights packs wa in the low and wb in the high 16 bits.
void VerticalRow8_AVX2(const uint8_t* const* rows, const int32_t* pairWeights, int pairs,
                       int shift14, float reciprocal, int bytes, uint8_t* out) {
  const __m256 rcp = _mm256_set1_ps(reciprocal);
  int x = 0;
  for (; x + 16 <= bytes; x += 16) {
    __m256i lo = _mm256_setzero_si256(), hi = _mm256_setzero_si256();
    for (int p = 0; p < pairs; ++p) {
      const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * p] + x)));
      const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * p + 1] + x)));
      const __m256i w = _mm256_set1_epi32(pairWeights[p]);
      lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w));
      hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w));
    }
    const __m256i s16 = _mm256_packs_epi32(ToSamples256(lo, shift14, rcp), ToSamples256(hi, shift14, rcp));
    const __m256i s8 = _mm256_permute4x64_epi64(_mm256_packus_epi16(s16, s16), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(s8));
  }
  for (; x < bytes; ++x) {
    int32_t sum = 0;
    for (int p = 0; p < pairs; ++p) {
      const int32_t wa = static_cast<int16_t>(pairWeights[p] & 0xFFFF);
      const int32_t wb = static_cast<int16_t>(static_cast<uint32_t>(pairWeights[p]) >> 16);
      sum += wa * rows[2 * p][x] + wb * rows[2 * p + 1][x];
    }
    const __m128i q = ToSamples(_mm_set1_epi32(sum), shift14, reciprocal);
    const int v = _mm_cvtsi128_si32(q);
    out[x] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
}

}  // namespace vantrel::resample_detail
