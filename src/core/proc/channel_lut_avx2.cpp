// 256-entry byte look-ups with AVX2, for processors without AVX-512. vpshufb looks up 16 bytes
// by the low four index bits; sixteen such look-ups, one per value of the high four bits, merged
// by comparing the high bits, give the whole table. A byte's table depends on its channel, so
// 32 BGR pixels are first split into three planes of 32 bytes with in-lane byte shuffles (the
// order of the pixels within a plane does not matter to a look-up, only that joining the planes
// puts every byte back), each plane is looked up in its own table, and the planes are joined
// again. Rows of BGRX32 and the last pixels of a row take the scalar kernel.
#include <immintrin.h>

#include <cstdint>

#include "core/proc/channel_lut.h"

namespace vantrel::table_kernels {
namespace {

// The in-lane shuffles that split 48 interleaved bytes (three 16-byte registers) into three
// 16-byte planes, and join them back; -128 gives 0, so the pieces can be OR-ed.
struct Shuffles {
  alignas(16) int8_t split[3][3][16];  // [plane][source register][byte]
  alignas(16) int8_t join[3][3][16];   // [target register][plane][byte]
  Shuffles() {
    for (auto& a : split)
      for (auto& b : a)
        for (auto& c : b) c = -128;
    for (auto& a : join)
      for (auto& b : a)
        for (auto& c : b) c = -128;
    for (int plane = 0; plane < 3; ++plane)
      for (int j = 0; j < 16; ++j) {
        const int k = 3 * j + plane;  // byte of pixel j, channel `plane`
        split[plane][k / 16][j] = static_cast<int8_t>(k % 16);
        join[k / 16][plane][k % 16] = static_cast<int8_t>(j);
      }
  }
};

inline __m256i Broadcast16(const int8_t* p) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(p)));
}

inline __m256i LookUp(__m256i x, const uint8_t* table) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i lo = _mm256_and_si256(x, nibble);
  const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
  __m256i out = _mm256_shuffle_epi8(
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table))), lo);
  for (int i = 1; i < 16; ++i) {
    const __m256i part = _mm256_shuffle_epi8(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * i))),
        lo);
    out = _mm256_blendv_epi8(out, part, _mm256_cmpeq_epi8(hi, _mm256_set1_epi8(static_cast<char>(i))));
  }
  return out;
}

}  // namespace

void RowAvx2(uint8_t* row, size_t count, int bytesPerPixel, const ChannelTables& t) {
  if (bytesPerPixel != 3) {
    RowScalar(row, count, bytesPerPixel, t);
    return;
  }
  static const Shuffles s;
  const uint8_t* tables[3] = {t.blue.data(), t.green.data(), t.red.data()};
  size_t x = 0;
  for (; x + 32 <= count; x += 32, row += 96) {
    // Lane 0 holds pixels 0..15, lane 1 pixels 16..31.
    __m256i v[3];
    for (int r = 0; r < 3; ++r)
      v[r] = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(row + 48 + 16 * r),
                                 reinterpret_cast<const __m128i*>(row + 16 * r));
    __m256i plane[3];
    for (int c = 0; c < 3; ++c) {
      plane[c] = _mm256_or_si256(
          _mm256_or_si256(_mm256_shuffle_epi8(v[0], Broadcast16(s.split[c][0])),
                          _mm256_shuffle_epi8(v[1], Broadcast16(s.split[c][1]))),
          _mm256_shuffle_epi8(v[2], Broadcast16(s.split[c][2])));
      plane[c] = LookUp(plane[c], tables[c]);
    }
    for (int r = 0; r < 3; ++r) {
      const __m256i out = _mm256_or_si256(
          _mm256_or_si256(_mm256_shuffle_epi8(plane[0], Broadcast16(s.join[r][0])),
                          _mm256_shuffle_epi8(plane[1], Broadcast16(s.join[r][1]))),
          _mm256_shuffle_epi8(plane[2], Broadcast16(s.join[r][2])));
      _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(row + 48 + 16 * r),
                           reinterpret_cast<__m128i*>(row + 16 * r), out);
    }
  }
  if (x < count) RowScalar(row, count - x, 3, t);
}

}  // namespace vantrel::table_kernels
