// Radial lens correction: every target pixel samples the source at its offset from the centre
// scaled by m = k r^3 + 1 - k (r in units of half the shorter side), black where that falls
// outside; then a centred cut by the scale. Rows are independent and go to the worker pool.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/proc/geometry.h"
#include "core/proc/geometry_common.h"
#include "core/util/parallel.h"
#include "core/util/rounding.h"

namespace vantrel {

namespace {

// Round of a source offset, or a value far outside when it is not representable.
inline int64_t SourceOffset(double v) {
  if (!(std::fabs(v) < 1e15)) return INT32_MAX;
  return Round64(v);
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
  ParallelFor(h, 0, 16, [&](int begin, int end, int) {
    for (int y = begin; y < end; ++y) {
      TRGB* row = out.RGBRow(y);
      uint8_t* arow = alpha ? out.AlphaLine(y) : nullptr;
      const double dy = y - cy;
      for (int x = 0; x < w; ++x) {
        const double dx = x - cx;
        const double r = std::sqrt(dx * dx + dy * dy) / r0;
        const double m = ((a * r + b) * r + c) * r + e;
        const int64_t xs = SourceOffset(dx * m) + cx, ys = SourceOffset(dy * m) + cy;
        if (xs >= 0 && xs < w && ys >= 0 && ys < h) {
          row[x] = bitmap.RGBRow(static_cast<int>(ys))[xs];
          if (arow) arow[x] = bitmap.AlphaLine(static_cast<int>(ys))[xs];
        } else {
          row[x] = TRGB{};
          if (arow) arow[x] = 0;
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
