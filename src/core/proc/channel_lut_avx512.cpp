// 256-entry byte look-ups with AVX-512 VBMI: a table is four 64-byte registers; vpermi2b picks
// from a pair of them by the low seven index bits, and the top bit chooses the pair. BGR24 data
// repeats its channel pattern every 192 bytes, so each of the three registers of a block has a
// fixed mask per channel.
#include <immintrin.h>

#include <cstddef>

#include "core/proc/channel_lut.h"

namespace vantrel {

namespace {

struct Table4 {
  __m512i q0, q1, q2, q3;
};

inline Table4 LoadTable(const ByteTable& t) {
  return Table4{_mm512_loadu_si512(t.data()), _mm512_loadu_si512(t.data() + 64),
                _mm512_loadu_si512(t.data() + 128), _mm512_loadu_si512(t.data() + 192)};
}

inline __m512i Lookup(const Table4& t, __m512i v, __mmask64 high) {
  const __m512i lo = _mm512_permutex2var_epi8(t.q0, v, t.q1);
  const __m512i hi = _mm512_permutex2var_epi8(t.q2, v, t.q3);
  return _mm512_mask_blend_epi8(high, lo, hi);
}

// Mask of the bytes of register `reg` (0..2) of a 192-byte block that belong to channel `ch`.
constexpr __mmask64 ChannelMask(int reg, int ch) {
  __mmask64 m = 0;
  for (int j = 0; j < 64; ++j)
    if ((64 * reg + j) % 3 == ch) m |= __mmask64{1} << j;
  return m;
}

}  // namespace

size_t ApplyChannelTablesBGR24AVX512(uint8_t* pixels, size_t count, const ByteTable& blue,
                                     const ByteTable& green, const ByteTable& red) {
  const size_t blocks = count / 64;
  if (blocks == 0) return 0;
  const Table4 tb = LoadTable(blue), tg = LoadTable(green), tr = LoadTable(red);
  const bool same = blue == green && green == red;
  static constexpr __mmask64 kMask[3][3] = {
      {ChannelMask(0, 0), ChannelMask(0, 1), ChannelMask(0, 2)},
      {ChannelMask(1, 0), ChannelMask(1, 1), ChannelMask(1, 2)},
      {ChannelMask(2, 0), ChannelMask(2, 1), ChannelMask(2, 2)}};
  uint8_t* p = pixels;
  for (size_t b = 0; b < blocks; ++b, p += 192) {
    for (int reg = 0; reg < 3; ++reg) {
      const __m512i v = _mm512_loadu_si512(p + 64 * reg);
      const __mmask64 high = _mm512_movepi8_mask(v);
      __m512i out = Lookup(tb, v, high);
      if (!same) {
        out = _mm512_mask_mov_epi8(out, kMask[reg][1], Lookup(tg, v, high));
        out = _mm512_mask_mov_epi8(out, kMask[reg][2], Lookup(tr, v, high));
      }
      _mm512_storeu_si512(p + 64 * reg, out);
    }
  }
  return blocks * 64;
}

}  // namespace vantrel
