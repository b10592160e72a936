// An 8 x 8 block of 3-byte pixels through registers: each source row is widened to eight
// 32-bit pixels, the 8 x 8 matrix of 32-bit values is transposed with unpack and lane moves,
// and each result row is narrowed back to 24 bytes. Loads and stores touch exactly the 24 bytes
// of each row (masked load, 16 + 8 byte stores), so nothing outside the block is read or written.
#include <immintrin.h>

#include "core/proc/quarter_turn_kernels.h"

namespace vantrel::quarter_turn_kernels {

namespace {

void Block(const uint8_t* src, ptrdiff_t srcStep, uint8_t* dst, ptrdiff_t dstStep) {
  const __m256i loadMask = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0);
  // Bytes 0..11 to the low lane, 12..23 to the high lane, then 3 -> 4 bytes per pixel.
  const __m256i split = _mm256_setr_epi32(0, 1, 2, 2, 3, 4, 5, 5);
  const __m256i widen = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                         0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i narrow = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  __m256i r[8];
  for (int i = 0; i < 8; ++i) {
    const __m256i v = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i * srcStep), loadMask);
    r[i] = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, split), widen);
  }
  // 8 x 8 transpose of 32-bit elements.
  const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
  const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
  const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
  const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
  __m256i c[8];
  c[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
  c[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
  c[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
  c[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
  c[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
  c[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
  c[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
  c[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
  for (int j = 0; j < 8; ++j) {
    const __m256i v = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(c[j], narrow), join);
    uint8_t* out = dst + j * dstStep;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(v));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(v, 1));
  }
}

}  // namespace

BlockFn Avx2Block() { return Block; }

}  // namespace vantrel::quarter_turn_kernels
