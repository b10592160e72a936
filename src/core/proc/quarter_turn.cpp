// Quarter turns are pure pixel moves. The copy walks 32 x 32 tiles so that both the rows read and
// the rows written stay in cache; bands of target rows go to the worker pool.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/proc/geometry.h"
#include "core/proc/geometry_common.h"
#include "core/util/parallel.h"

namespace vantrel {

namespace {

constexpr int kTile = 32;

// target[r][c] = source[SourceRow(r, c)][SourceCol(r, c)] for a turn; Bytes = pixel size.
template <int Bytes, bool CounterClockwise>
void Turn(const uint8_t* src, size_t srcStride, int srcW, int srcH, uint8_t* dst,
          size_t dstStride) {
  const int dstW = srcH, dstH = srcW;
  const int bands = (dstH + kTile - 1) / kTile;
  ParallelFor(bands, 0, 8, [&](int begin, int end, int) {
    for (int band = begin; band < end; ++band) {
      const int r0 = band * kTile, r1 = std::min(dstH, r0 + kTile);
      for (int c0 = 0; c0 < dstW; c0 += kTile) {
        const int c1 = std::min(dstW, c0 + kTile);
        for (int r = r0; r < r1; ++r) {
          // Counter-clockwise: source (x, y) lands at (y, W - 1 - x), so target (c, r) comes
          // from x = W - 1 - r, y = c. Clockwise: (H - 1 - y, x), so x = r, y = H - 1 - c.
          // Along a target row the source walks down (or up) one column.
          const int sx = CounterClockwise ? srcW - 1 - r : r;
          const int sy0 = CounterClockwise ? c0 : srcH - 1 - c0;
          const ptrdiff_t step = CounterClockwise ? static_cast<ptrdiff_t>(srcStride)
                                                  : -static_cast<ptrdiff_t>(srcStride);
          const uint8_t* in = src + static_cast<size_t>(sy0) * srcStride +
                              static_cast<size_t>(sx) * Bytes;
          uint8_t* out = dst + static_cast<size_t>(r) * dstStride + static_cast<size_t>(c0) * Bytes;
          for (int k = 0; k < c1 - c0; ++k) std::memcpy(out + k * Bytes, in + k * step, Bytes);
        }
      }
    }
  });
}

template <bool CounterClockwise>
void QuarterTurn(TIEBitmap& bitmap) {
  geometry_detail::EnsureBGR24(bitmap);
  if (bitmap.Empty()) return;
  const int w = bitmap.Width(), h = bitmap.Height();
  TIEBitmap out = geometry_detail::LikeWithSize(bitmap, h, w);
  Turn<3, CounterClockwise>(bitmap.Bits(), bitmap.Stride(), w, h, out.Bits(), out.Stride());
  if (bitmap.HasAlpha())
    Turn<1, CounterClockwise>(bitmap.AlphaLine(0), static_cast<size_t>(w), w, h, out.AlphaLine(0),
                              static_cast<size_t>(h));
  bitmap.Swap(out);
}

}  // namespace

void QuarterTurnCounterClockwise(TIEBitmap& bitmap) { QuarterTurn<true>(bitmap); }
void QuarterTurnClockwise(TIEBitmap& bitmap) { QuarterTurn<false>(bitmap); }

}  // namespace vantrel
