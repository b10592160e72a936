// AVX2 form of the fast linear box means for 8-bit 3-channel rows (the preview reduction and
// drawing). Same integers as the scalar reference in fast_linear.cpp: sums are exact and the
// division by the box length is a multiplication that is exact for these sums (see below).
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace vantrel::resample_detail {

namespace {

// Shuffle controls for a 16-byte load broadcast to both halves of a 256-bit register: the low
// half gathers the blue bytes of the first n (0..5) pixels into bytes 0..4 and the green bytes
// into 8..12, the high half the red bytes into 16..20; unused bytes read zero (control 0x80), so
// psadbw against zero yields the three channel sums in 64-bit lanes 0, 1 and 2.
struct Controls {
  alignas(32) uint8_t c[6][32];
  Controls() {
    for (int n = 0; n <= 5; ++n) {
      for (int i = 0; i < 32; ++i) c[n][i] = 0x80;
      for (int i = 0; i < n; ++i) {
        c[n][i] = static_cast<uint8_t>(3 * i);
        c[n][8 + i] = static_cast<uint8_t>(3 * i + 1);
        c[n][16 + i] = static_cast<uint8_t>(3 * i + 2);
      }
    }
  }
};

const Controls& Table() {
  static const Controls table;
  return table;
}

}  // namespace

// For each output k (a box of one pixel is copied): the sums of channels 0..2 over pixels
// x0[k] .. x0[k]+len[k]-1, times m32[k] = floor(2^32 / len) + 1, shifted right by 32. That
// equals sum div len whenever sum * len < 2^32, true for sums of at most len bytes while
// len < 4104 (the caller checks). Writes four values per output (out needs one spare int32).
// Boxes whose 16-byte loads would pass rowBytes are left to the caller (returns the count done).
int BoxMeans8x3_AVX2(const uint8_t* row, size_t rowBytes, const int* x0, const int* len,
                     const uint32_t* m32, int n, int32_t* out) {
  const Controls& t = Table();
  const __m256i zero = _mm256_setzero_si256();
  const __m256i pack = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  int k = 0;
  for (; k < n; ++k) {
    const size_t start = static_cast<size_t>(x0[k]) * 3;
    const int l = len[k];
    const uint8_t* p = row + start;
    if (l == 1) {
      if (start + 3 > rowBytes) break;
      out[3 * k] = p[0];
      out[3 * k + 1] = p[1];
      out[3 * k + 2] = p[2];
      continue;
    }
    const int chunks = (l + 4) / 5;
    if (start + static_cast<size_t>(chunks - 1) * 15 + 16 > rowBytes) break;
    __m256i sums;
    if (l <= 5) {
      const __m256i v = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
      sums = _mm256_sad_epu8(
          _mm256_shuffle_epi8(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(t.c[l]))), zero);
    } else {
      sums = zero;
      for (int left = l; left > 0; left -= 5, p += 15) {
        const __m256i v =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        const int take = left < 5 ? left : 5;
        sums = _mm256_add_epi64(
            sums, _mm256_sad_epu8(_mm256_shuffle_epi8(v, _mm256_load_si256(
                                                             reinterpret_cast<const __m256i*>(t.c[take]))),
                                  zero));
      }
    }
    // sums = {B, G, R, 0} as 64-bit lanes, all below 2^32; the quotient is the high half of
    // each 64-bit product.
    const __m256i q = _mm256_mul_epu32(sums, _mm256_set1_epi32(static_cast<int>(m32[k])));
    const __m256i packed = _mm256_permutevar8x32_epi32(q, pack);  // high halves in 4..7
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * k), _mm256_extracti128_si256(packed, 1));
  }
  return k;
}

// acc[i] += row[i] for n 32-bit values.
void AddRow32_AVX2(int32_t* acc, const int32_t* row, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc + i), _mm256_add_epi32(a, b));
  }
  for (; i < n; ++i) acc[i] += row[i];
}

// out[i] = clamp(acc[i] div count, 0, 255) for non-negative sums below 2^32 / count (the
// caller checks), with m32 = floor(2^32 / count) + 1.
void MeanToBytes_AVX2(const int32_t* acc, uint32_t m32, size_t n, uint8_t* out) {
  const __m256i m = _mm256_set1_epi32(static_cast<int>(m32));
  const __m256i maxv = _mm256_set1_epi32(255);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + i));
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(a, m), 32);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), m);  // high half = quotient
    __m256i q = _mm256_blend_epi32(even, odd, 0xAA);
    q = _mm256_min_epi32(q, maxv);
    const __m256i w = _mm256_packus_epi32(q, q);              // 16-bit, per lane
    const __m256i b = _mm256_packus_epi16(w, w);              // 8-bit, per lane
    const uint32_t lo = static_cast<uint32_t>(_mm256_cvtsi256_si32(b));
    const uint32_t hi = static_cast<uint32_t>(_mm256_extract_epi32(b, 4));
    const uint64_t both = lo | (static_cast<uint64_t>(hi) << 32);
    __builtin_memcpy(out + i, &both, 8);
  }
  for (; i < n; ++i) {
    const uint32_t q = static_cast<uint32_t>((static_cast<uint64_t>(static_cast<uint32_t>(acc[i])) * m32) >> 32);
    out[i] = static_cast<uint8_t>(q > 255 ? 255 : q);
  }
}

}  // namespace vantrel::resample_detail
