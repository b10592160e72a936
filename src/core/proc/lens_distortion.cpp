// Radial lens correction: every target pixel samples the source at its offset from the centre
// scaled by m = k r^3 + 1 - k (r in units of half the shorter side), black where that falls
// outside; then a centred cut by the scale. Rows are independent and go to the worker pool.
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
  // The one place the vector loop is chosen.
  const lens_kernels::RowFn offsets = HasAVX2() ? lens_kernels::Avx2Row() : lens_kernels::ScalarRow();
  ParallelFor(h, 0, 16, [&](int begin, int end, int) {
    std::vector<int32_t> offX(static_cast<size_t>(w)), offY(static_cast<size_t>(w));
    for (int y = begin; y < end; ++y) {
      offsets(k, w, cx, static_cast<double>(y - cy), offX.data(), offY.data());
      // Offsets of kFar land far outside; 64-bit sums keep them exact, and one unsigned
      // comparison per axis tests both ends.
      const uint8_t* base = bitmap.Bits();
      const size_t stride = bitmap.Stride();
      uint8_t* row = out.ScanLine(y);
      for (int x = 0; x < w; ++x) {
        const uint64_t xs = static_cast<uint64_t>(int64_t{offX[x]} + cx);
        const uint64_t ys = static_cast<uint64_t>(int64_t{offY[x]} + cy);
        uint8_t* px = row + static_cast<size_t>(x) * 3;
        if (xs < static_cast<uint64_t>(w) && ys < static_cast<uint64_t>(h)) {
          std::memcpy(px, base + ys * stride + xs * 3, 3);
        } else {
          px[0] = px[1] = px[2] = 0;
        }
      }
      if (alpha) {
        uint8_t* arow = out.AlphaLine(y);
        for (int x = 0; x < w; ++x) {
          const uint64_t xs = static_cast<uint64_t>(int64_t{offX[x]} + cx);
          const uint64_t ys = static_cast<uint64_t>(int64_t{offY[x]} + cy);
          arow[x] = xs < static_cast<uint64_t>(w) && ys < static_cast<uint64_t>(h)
                        ? bitmap.AlphaLine(static_cast<int>(ys))[xs]
                        : 0;
        }
      }
    }
  });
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
