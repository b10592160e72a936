// The shear mixes with AVX-512: the AVX2 file's arithmetic (c + vpmulhrsw(8 (p - c), f), exact)
// on 32 bytes per register of 16-bit lanes, and the ends of runs under masks.
#include <immintrin.h>

#include "core/proc/shear_kernels.h"

namespace vantrel::shear_kernels {

namespace {

inline __m512i MixLanes(__m512i p, __m512i c, __m512i f) {
  const __m512i d = _mm512_slli_epi16(_mm512_sub_epi16(p, c), 3);
  return _mm512_add_epi16(c, _mm512_mulhrs_epi16(d, f));
}

inline __m512i Widen(const uint8_t* at) {
  return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
}

inline __m512i WidenPart(__mmask32 m, const uint8_t* at) {
  return _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(m, at));
}

inline void Store32(uint8_t* out, __m512i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_cvtepi16_epi8(v));
}

// The runs of the column pass are short (tens of bytes), so the last part of a run is done with
// masked loads and stores instead of a scalar loop.
inline __mmask32 TailMask(size_t rest) { return static_cast<__mmask32>((uint64_t{1} << rest) - 1); }

void Mix(const uint8_t* prev, const uint8_t* cur, uint8_t* out, size_t bytes, int f) {
  const __m512i vf = _mm512_set1_epi16(static_cast<int16_t>(f));
  size_t k = 0;
  for (; k + 32 <= bytes; k += 32) Store32(out + k, MixLanes(Widen(prev + k), Widen(cur + k), vf));
  if (k < bytes) {
    const __mmask32 m = TailMask(bytes - k);
    const __m512i v = MixLanes(WidenPart(m, prev + k), WidenPart(m, cur + k), vf);
    _mm256_mask_storeu_epi8(out + k, m, _mm512_cvtepi16_epi8(v));
  }
}

void MixEach(const uint8_t* prev, const uint8_t* cur, uint8_t* out, size_t bytes,
             const uint16_t* f, const uint16_t* /*wf: the vector form needs f only*/) {
  size_t k = 0;
  for (; k + 32 <= bytes; k += 32)
    Store32(out + k, MixLanes(Widen(prev + k), Widen(cur + k), _mm512_loadu_si512(f + k)));
  if (k < bytes) {
    const __mmask32 m = TailMask(bytes - k);
    const __m512i v = MixLanes(WidenPart(m, prev + k), WidenPart(m, cur + k),
                               _mm512_maskz_loadu_epi16(m, f + k));
    _mm256_mask_storeu_epi8(out + k, m, _mm512_cvtepi16_epi8(v));
  }
}

void MixRuns(const uint8_t* prev, const uint8_t* cur, const uint16_t* f, const uint16_t* wf,
             const Run* runs, size_t count, uint8_t* target, size_t stride, int shift, int rows) {
  MixRunsBody(MixEach, prev, cur, f, wf, runs, count, target, stride, shift, rows);
}

}  // namespace

Kernels Avx512Kernels() { return {Mix, MixEach, MixRuns}; }

}  // namespace vantrel::shear_kernels
