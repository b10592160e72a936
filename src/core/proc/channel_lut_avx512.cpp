// 256-entry byte look-ups with AVX-512 VBMI: a table is four 64-byte registers; vpermi2b picks
// from a pair of them by the low seven index bits, and the top bit chooses the pair. Interleaved
// BGR bytes need the table of their own channel: each 64-byte chunk is looked up in the three
// tables and merged with lane masks. 64 = 1 (mod 3), so the channel of lane 0 advances by one
// per chunk and three mask pairs cover a whole row; the row's tail is a masked load and store.
#include <immintrin.h>

#include "core/proc/channel_lut.h"

namespace vantrel::table_kernels {
namespace {

struct Table {
  __m512i q[4];
  explicit Table(const ByteTable& t) {
    for (int i = 0; i < 4; ++i) q[i] = _mm512_loadu_si512(t.data() + 64 * i);
  }
  __m512i Low(__m512i v) const { return _mm512_permutex2var_epi8(q[0], v, q[1]); }
  __m512i High(__m512i v) const { return _mm512_permutex2var_epi8(q[2], v, q[3]); }
};

// Lanes of a chunk whose first byte is channel `phase` (of `period` bytes per pixel) that hold
// channel c.
__mmask64 ChannelMask(int phase, int period, int c) {
  __mmask64 m = 0;
  for (int j = 0; j < 64; ++j)
    if ((phase + j) % period == c) m |= __mmask64{1} << j;
  return m;
}

}  // namespace

void RowAvx512(uint8_t* row, size_t count, int bytesPerPixel, const ChannelTables& t) {
  const int period = bytesPerPixel;
  const size_t n = count * static_cast<size_t>(period);
  const bool same = t.red == t.green && t.green == t.blue;
  const Table tb(t.blue), tg(t.green), tr(t.red);
  __mmask64 mg[3], mr[3], mx[3];
  for (int ph = 0; ph < 3; ++ph) {
    mg[ph] = ChannelMask(ph, period, 1);
    mr[ph] = ChannelMask(ph, period, 2);
    mx[ph] = period == 4 ? ChannelMask(ph, period, 3) : 0;
  }
  int ph = 0;
  for (size_t o = 0; o < n; o += 64) {
    const size_t rem = n - o;
    const __mmask64 io = rem >= 64 ? ~__mmask64{0} : (__mmask64{1} << rem) - 1;
    const __m512i v = _mm512_maskz_loadu_epi8(io, row + o);
    __m512i lo = tb.Low(v);
    __m512i hi = tb.High(v);
    if (!same) {
      lo = _mm512_mask_blend_epi8(mg[ph], lo, tg.Low(v));
      hi = _mm512_mask_blend_epi8(mg[ph], hi, tg.High(v));
      lo = _mm512_mask_blend_epi8(mr[ph], lo, tr.Low(v));
      hi = _mm512_mask_blend_epi8(mr[ph], hi, tr.High(v));
    }
    __m512i res = _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), lo, hi);
    if (period == 4) res = _mm512_mask_blend_epi8(mx[ph], res, v);
    _mm512_mask_storeu_epi8(row + o, io, res);
    if (period == 3) ph = ph == 2 ? 0 : ph + 1;
  }
}

}  // namespace vantrel::table_kernels
