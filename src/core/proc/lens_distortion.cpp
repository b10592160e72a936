// Radial lens correction: every target pixel samples the source at its offset from the centre
// scaled by m = k r^3 + 1 - k (r in units of half the shorter side), black where that falls
// outside; then a centred cut by the scale. Rows are independent and go to the worker pool.
// The scalar level runs the plain per-pixel loop (the reference the tests compare with); the
// vector levels use the quadrant symmetry below and vector kernels (lens_kernels_*.cpp).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/proc/geometry.h"
#include "core/proc/geometry_common.h"
#include "core/proc/lens_kernels.h"
#include "core/util/cpu.h"
#include "core/util/parallel.h"
#include "core/util/rounding.h"

namespace vantrel {

namespace {

// Source pixel of a target pixel, or false for the black outside. Offsets of kFar land far
// outside; 64-bit sums keep them exact, and one unsigned comparison per axis tests both ends.
inline bool SourceOf(int32_t offX, int32_t offY, int cx, int cy, int w, int h, uint64_t& xs,
                     uint64_t& ys) {
  xs = static_cast<uint64_t>(int64_t{offX} + cx);
  ys = static_cast<uint64_t>(int64_t{offY} + cy);
  return xs < static_cast<uint64_t>(w) && ys < static_cast<uint64_t>(h);
}

// The reference: every pixel's offsets computed as they are defined, row by row.
void RemapReference(const TIEBitmap& in, TIEBitmap& out, const lens_kernels::Radial& k, int cx,
                    int cy) {
  const int w = in.Width(), h = in.Height();
  const lens_kernels::RowFn offsets = lens_kernels::ScalarRow();
  ParallelFor(h, 0, 16, [&](int begin, int end, int) {
    std::vector<int32_t> offX(static_cast<size_t>(w)), offY(static_cast<size_t>(w));
    for (int y = begin; y < end; ++y) {
      offsets(k, w, cx, static_cast<double>(y - cy), offX.data(), offY.data());
      uint8_t* row = out.ScanLine(y);
      uint8_t* arow = in.HasAlpha() ? out.AlphaLine(y) : nullptr;
      for (int x = 0; x < w; ++x) {
        uint64_t xs, ys;
        const bool inside = SourceOf(offX[x], offY[x], cx, cy, w, h, xs, ys);
        uint8_t* px = row + static_cast<size_t>(x) * 3;
        if (inside) {
          std::memcpy(px, in.ScanLine(static_cast<int>(ys)) + xs * 3, 3);
        } else {
          px[0] = px[1] = px[2] = 0;
        }
        if (arow) arow[x] = inside ? in.AlphaLine(static_cast<int>(ys))[xs] : 0;
      }
    }
  });
}

// m depends on dx and dy only through dx^2 + dy^2, and rounding halves to even is symmetric
// (Round(-v) = -Round(v)), so the offsets at (-dx, dy), (dx, -dy) and (-dx, -dy) are those at
// (dx, dy) with signs flipped, bit for bit. One row of magnitudes, |dx| = 0, 1, 2, ... for a
// given |dy|, therefore serves both halves of the two rows cy - |dy| and cy + |dy|: a quarter of
// the square roots and divisions of the plain loop. The magnitudes come from the vector kernel.
//
// Pixels are gathered 4 bytes at a time into a row buffer (each store's fourth byte is
// overwritten by the next pixel) and the row is then copied out whole. Writing straight into the
// target is slower: source and target are both 2 MiB aligned, so near the centre a pixel's
// source and target addresses agree in their low 12 bits, and loads then wait on the stores
// before them (a false store-to-load dependency).
void RemapSymmetric(const TIEBitmap& in, TIEBitmap& out, const lens_kernels::Radial& k, int cx,
                    int cy, lens_kernels::RowFn offsets, lens_kernels::GatherFn gatherRow) {
  const int w = in.Width(), h = in.Height();
  // cx = w / 2 and cy = h / 2, so the longest reach is to the left and to the top.
  const int reachX = cx, reachY = cy;
  const bool alpha = in.HasAlpha();
  // Four-byte loads read one byte past the pixel; only at the very end of the buffer can that
  // byte be outside it.
  const lens_kernels::GatherSource source{in.Bits(), in.Stride(), w, h, cx, cy, in.ByteSize() - 4};
  ParallelFor(reachY + 1, 0, 8, [&](int begin, int end, int) {
    std::vector<int32_t> magX(static_cast<size_t>(reachX) + 1), magY(magX.size());
    std::vector<uint8_t> buffer(static_cast<size_t>(w) * 3 + 64);
    for (int d = begin; d < end; ++d) {
      // magX[a] = Round(a m), magY[a] = Round(d m) for |dx| = a, |dy| = d.
      offsets(k, reachX + 1, 0, static_cast<double>(d), magX.data(), magY.data());
      for (int side = 0; side < 2; ++side) {
        const int y = side == 0 ? cy + d : cy - d;
        if (y >= h || (side == 1 && d == 0)) continue;
        const int32_t sy = side == 0 ? 1 : -1;
        uint8_t* tmp = buffer.data();
        if (gatherRow) {
          gatherRow(source, magX.data(), magY.data(), sy, tmp);
        } else {
          // Left to right (each pixel's fourth byte is overwritten by the next): x = cx - a for
          // a = cx .. 1, then x = cx + a for a = 0 .. w - 1 - cx. Negating kFar gives -kFar,
          // which is just as far outside.
          for (int x = 0; x < cx; ++x)
            lens_kernels::GatherPixel(source, -magX[cx - x], sy * magY[cx - x], tmp + x * 3);
          for (int x = cx; x < w; ++x)
            lens_kernels::GatherPixel(source, magX[x - cx], sy * magY[x - cx], tmp + x * 3);
        }
        std::memcpy(out.ScanLine(y), tmp, static_cast<size_t>(w) * 3);
        if (alpha) {
          uint8_t* arow = out.AlphaLine(y);
          for (int x = 0; x < w; ++x) {
            const int a = x < cx ? cx - x : x - cx;
            uint64_t xs, ys;
            arow[x] = SourceOf((x < cx ? -1 : 1) * magX[a], sy * magY[a], cx, cy, w, h, xs, ys)
                          ? in.AlphaLine(static_cast<int>(ys))[xs]
                          : 0;
          }
        }
      }
    }
  });
}

}  // namespace

void LensDistortion(TIEBitmap& bitmap, int intensity, int scale) {
  geometry_detail::EnsureBGR24(bitmap);
  if (bitmap.Empty()) return;
  const int w = bitmap.Width(), h = bitmap.Height();
  const double kappa = intensity / 1000.0;
  const double a = kappa, b = 0, c = 0, e = 1 - kappa;
  const int cx = w / 2, cy = h / 2;
  const double r0 = std::min(w, h) / 2.0;
  TIEBitmap out = geometry_detail::LikeWithSize(bitmap, w, h);
  const bool alpha = bitmap.HasAlpha();
  const lens_kernels::Radial k{a, b, c, e, r0};
  // The one place the vector path is chosen; the scalar level keeps the plain reference loop.
  struct Kernels {
    lens_kernels::RowFn row;
    lens_kernels::GatherFn gather;
  };
  const bool smallOffsets = bitmap.ByteSize() < (size_t{1} << 31);  // for 32-bit gathers
  const Kernels kern = PickKernel<Kernels>(
      {nullptr, nullptr}, {lens_kernels::Avx2Row(), nullptr},
      {lens_kernels::Avx512Row(), smallOffsets ? lens_kernels::Avx512Gather() : nullptr});
  if (kern.row)
    RemapSymmetric(bitmap, out, k, cx, cy, kern.row, kern.gather);
  else
    RemapReference(bitmap, out, k, cx, cy);
  if (alpha) out.SetAlphaFullyOpaque(false);
  bitmap.Swap(out);
  const int64_t newW = static_cast<int64_t>(w) * (100 - static_cast<int64_t>(scale)) / 100;
  const int64_t newH = static_cast<int64_t>(h) * (100 - static_cast<int64_t>(scale)) / 100;
  // A cut to nothing (scale 100) or beyond (scale over 100) cuts nothing.
  if (newW <= 0 || newH <= 0) return;
  ResizeCanvasCentered(bitmap, static_cast<int>(std::min<int64_t>(newW, 1 << 20)),
                       static_cast<int>(std::min<int64_t>(newH, 1 << 20)), clBlack);
}

}  // namespace vantrel
