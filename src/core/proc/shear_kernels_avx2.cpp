// The shear mixes with AVX2, sixteen bytes per register of 16-bit lanes. The weighted sum
// (f p + (4096 - f) c + 2048) >> 12 equals c + ((f (p - c) + 2048) >> 12) (the 4096 c part
// divides exactly and the shift floors), and with d = 8 (p - c) the bracket is exactly
// vpmulhrsw(d, f) = (d f + 2^14) >> 15, since |d f| < 2^31. So one multiply per 16-bit lane gives
// the scalar reference's bytes.
#include <immintrin.h>

#include "core/proc/shear_kernels.h"

namespace vantrel::shear_kernels {

namespace {

inline __m256i MixLanes(__m256i p, __m256i c, __m256i f) {
  const __m256i d = _mm256_slli_epi16(_mm256_sub_epi16(p, c), 3);
  return _mm256_add_epi16(c, _mm256_mulhrs_epi16(d, f));
}

inline __m256i Widen(const uint8_t* at) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

inline void Store32(uint8_t* out, __m256i lo, __m256i hi) {
  // packus works per 128-bit lane; the 64-bit permutation puts the halves back in order.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8));
}

inline void Store16(uint8_t* out, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0xD8)));
}

void Mix(const uint8_t* prev, const uint8_t* cur, uint8_t* out, size_t bytes, int f) {
  const __m256i vf = _mm256_set1_epi16(static_cast<int16_t>(f));
  size_t k = 0;
  for (; k + 32 <= bytes; k += 32) {
    const __m256i lo = MixLanes(Widen(prev + k), Widen(cur + k), vf);
    const __m256i hi = MixLanes(Widen(prev + k + 16), Widen(cur + k + 16), vf);
    Store32(out + k, lo, hi);
  }
  if (k + 16 <= bytes) {
    Store16(out + k, MixLanes(Widen(prev + k), Widen(cur + k), vf));
    k += 16;
  }
  MixBody(prev + k, cur + k, out + k, bytes - k, f);
}

void MixEach(const uint8_t* prev, const uint8_t* cur, uint8_t* out, size_t bytes,
             const uint16_t* f, const uint16_t* wf) {
  size_t k = 0;
  for (; k + 32 <= bytes; k += 32) {
    const __m256i f0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + k));
    const __m256i f1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + k + 16));
    const __m256i lo = MixLanes(Widen(prev + k), Widen(cur + k), f0);
    const __m256i hi = MixLanes(Widen(prev + k + 16), Widen(cur + k + 16), f1);
    Store32(out + k, lo, hi);
  }
  if (k + 16 <= bytes) {
    const __m256i f0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + k));
    Store16(out + k, MixLanes(Widen(prev + k), Widen(cur + k), f0));
    k += 16;
  }
  MixEachBody(prev + k, cur + k, out + k, bytes - k, f + k, wf + k);
}

void MixRuns(const uint8_t* prev, const uint8_t* cur, const uint16_t* f, const uint16_t* wf,
             const Run* runs, size_t count, uint8_t* target, size_t stride, int shift, int rows) {
  MixRunsBody(MixEach, prev, cur, f, wf, runs, count, target, stride, shift, rows);
}

}  // namespace

Kernels Avx2Kernels() { return {Mix, MixEach, MixRuns}; }

}  // namespace vantrel::shear_kernels
