// Quarter turns are pure pixel moves; bands of target rows go to the worker pool. With AVX2 the
// colour pixels move in 8 x 8 blocks through registers (quarter_turn_avx2.cpp); the per-pixel
// loop stays as the reference and serves the edges that do not fill a block and the alpha plane.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/proc/geometry.h"
#include "core/proc/geometry_common.h"
#include "core/proc/quarter_turn_kernels.h"
#include "core/util/cpu.h"
#include "core/util/parallel.h"

namespace vantrel {

namespace {

constexpr int kTile = 32;

// target[r][c] = source[SourceRow(r, c)][SourceCol(r, c)] for a turn; Bytes = pixel size.
// Counter-clockwise: source (x, y) lands at (y, W - 1 - x), so target (c, r) comes from
// x = W - 1 - r, y = c. Clockwise: (H - 1 - y, x), so x = r, y = H - 1 - c. Along a target row
// the source walks down (or up) one column.
template <int Bytes, bool CounterClockwise>
inline void TurnPixels(const uint8_t* src, size_t srcStride, int srcW, int srcH, uint8_t* dst,
                       size_t dstStride, int r0, int r1, int c0, int c1) {
  for (int r = r0; r < r1; ++r) {
    const int sx = CounterClockwise ? srcW - 1 - r : r;
    const int sy0 = CounterClockwise ? c0 : srcH - 1 - c0;
    const ptrdiff_t step = CounterClockwise ? static_cast<ptrdiff_t>(srcStride)
                                            : -static_cast<ptrdiff_t>(srcStride);
    const uint8_t* in = src + static_cast<size_t>(sy0) * srcStride + static_cast<size_t>(sx) * Bytes;
    uint8_t* out = dst + static_cast<size_t>(r) * dstStride + static_cast<size_t>(c0) * Bytes;
    for (int k = 0; k < c1 - c0; ++k) std::memcpy(out + k * Bytes, in + k * step, Bytes);
  }
}

// The reference: 32 x 32 tiles, so that both the rows read and the rows written stay in cache.
template <int Bytes, bool CounterClockwise>
void Turn(const uint8_t* src, size_t srcStride, int srcW, int srcH, uint8_t* dst,
          size_t dstStride) {
  const int dstW = srcH, dstH = srcW;
  const int bands = (dstH + kTile - 1) / kTile;
  ParallelFor(bands, 0, 4, [&](int begin, int end, int) {
    for (int band = begin; band < end; ++band) {
      const int r0 = band * kTile, r1 = std::min(dstH, r0 + kTile);
      for (int c0 = 0; c0 < dstW; c0 += kTile)
        TurnPixels<Bytes, CounterClockwise>(src, srcStride, srcW, srcH, dst, dstStride, r0, r1,
                                            c0, std::min(dstW, c0 + kTile));
    }
  });
}

// Colour pixels in 8 x 8 register blocks. Eight target rows at a time, swept across the whole
// width: the source is then read as one steady column stream (24 bytes a row, which the
// prefetcher follows and whose lines stay in L2 for the next sweep) while eight target rows are
// written front to back. Measured on a 1600 x 1200 picture this order is 3 to 6 times faster
// than square tiles of the same blocks.
template <bool CounterClockwise>
void TurnBlocks(const uint8_t* src, size_t srcStride, int srcW, int srcH, uint8_t* dst,
                size_t dstStride, quarter_turn_kernels::BlockFn block) {
  const int dstW = srcH, dstH = srcW;
  const int cb = dstW / 8 * 8;
  const ptrdiff_t sStride = static_cast<ptrdiff_t>(srcStride);
  const ptrdiff_t dStride = static_cast<ptrdiff_t>(dstStride);
  const int bands = (dstH + 7) / 8;
  ParallelFor(bands, 0, 16, [&](int begin, int end, int) {
    for (int band = begin; band < end; ++band) {
      const int r = band * 8;
      if (r + 8 > dstH) {  // the last, partial band of target rows
        TurnPixels<3, CounterClockwise>(src, srcStride, srcW, srcH, dst, dstStride, r, dstH, 0, dstW);
        continue;
      }
      // Target rows r..r+7 are source columns; target columns c..c+7 source rows.
      for (int c = 0; c < cb; c += 8) {
        if (CounterClockwise) {
          const int xs = srcW - 8 - r;  // source columns xs..xs+7 -> target rows r+7..r
          block(src + static_cast<size_t>(c) * srcStride + static_cast<size_t>(xs) * 3, sStride,
                dst + static_cast<size_t>(r + 7) * dstStride + static_cast<size_t>(c) * 3, -dStride);
        } else {
          block(src + static_cast<size_t>(srcH - 1 - c) * srcStride + static_cast<size_t>(r) * 3,
                -sStride, dst + static_cast<size_t>(r) * dstStride + static_cast<size_t>(c) * 3,
                dStride);
        }
      }
      TurnPixels<3, CounterClockwise>(src, srcStride, srcW, srcH, dst, dstStride, r, r + 8, cb, dstW);
    }
  });
}

// `out` becomes the turned copy of `bitmap` (BGR24, not empty, not `out` itself); its own
// buffer is reused when it is large enough.
template <bool CounterClockwise>
void TurnInto(const TIEBitmap& bitmap, TIEBitmap& out) {
  const int w = bitmap.Width(), h = bitmap.Height();
  out.Allocate(h, w, PixelFormat::BGR24);
  if (bitmap.HasAlpha()) {
    out.AddAlpha(255);
    out.SetAlphaFullyOpaque(bitmap.AlphaFullyOpaque());
  } else {
    out.RemoveAlpha();
  }
  // The one place the vector block is chosen.
  const quarter_turn_kernels::BlockFn block = PickKernel(nullptr, quarter_turn_kernels::Avx2Block());
  if (block)
    TurnBlocks<CounterClockwise>(bitmap.Bits(), bitmap.Stride(), w, h, out.Bits(), out.Stride(), block);
  else
    Turn<3, CounterClockwise>(bitmap.Bits(), bitmap.Stride(), w, h, out.Bits(), out.Stride());
  if (bitmap.HasAlpha())
    Turn<1, CounterClockwise>(bitmap.AlphaLine(0), static_cast<size_t>(w), w, h, out.AlphaLine(0),
                              static_cast<size_t>(h));
}

template <bool CounterClockwise>
void QuarterTurn(TIEBitmap& bitmap) {
  geometry_detail::EnsureBGR24(bitmap);
  if (bitmap.Empty()) return;
  TIEBitmap out;
  TurnInto<CounterClockwise>(bitmap, out);
  bitmap.Swap(out);
}

}  // namespace

void QuarterTurnCounterClockwise(TIEBitmap& bitmap) { QuarterTurn<true>(bitmap); }
void QuarterTurnClockwise(TIEBitmap& bitmap) { QuarterTurn<false>(bitmap); }

bool QuarterTurnInto(const TIEBitmap& source, TIEBitmap& target, bool counterClockwise) {
  if (&source == &target || source.Format() != PixelFormat::BGR24 || source.Empty()) return false;
  if (counterClockwise)
    TurnInto<true>(source, target);
  else
    TurnInto<false>(source, target);
  return true;
}

}  // namespace vantrel
