// Hue/saturation/lightness shift restricted to a hue range, with 20-degree feathers.
#include <algorithm>

#include "core/image/hsl.h"
#include "core/proc/colour.h"
#include "core/proc/colour_kernels.h"
#include "core/util/cpu.h"
#include "core/util/parallel.h"

namespace vantrel {

namespace colour_kernels {

void HueRangeRowScalar(TRGB* row, int width, const HueRangeJob& job) {
  const int m = job.minHue, mm = job.maxHue;
  const auto [master, lo, hi, e, f] = BoundsOf(job);
  const double v = job.v;
  for (int x = 0; x < width; ++x) {
    const TRGB p = row[x];
    // A grey pixel is never given colour by a pure saturation move.
    const double u = (p.r == p.g && p.g == p.b && job.t == 0) ? 0.0 : job.u;
    const HslPixel c = RGB2HSL(p);
    if (master) {
      row[x] = HSL2RGB(c.h + job.t, c.s + u, c.l + v);
      continue;
    }
    const double omega = c.l <= 0.5 ? 2.0 * c.l : 2.0 * (1.0 - c.l);
    const double sigma = v > 0 ? c.s : (v < 0 ? 1.0 - c.s : 1.0);
    const bool inside = (m < mm && lo <= c.h && c.h <= hi) || (m > mm && (c.h >= lo || c.h <= hi));
    if (inside) {
      row[x] = HSL2RGB(c.h + job.t, c.s + u, c.l + v * omega * sigma);
      continue;
    }
    double k;
    if (e < c.h && c.h < lo) {
      k = (c.h - e) / (lo - e);
    } else if (hi < c.h && c.h < f) {
      k = (f - c.h) / (f - hi);
    } else {
      continue;  // outside the range and both feathers: untouched
    }
    row[x] = HSL2RGB(c.h + job.t * k, c.s + u * k, c.l + v * k * omega * sigma);
  }
}

}  // namespace colour_kernels

void AdjustHueRange(TIEBitmap& bitmap, int hueShift, int saturationShift, int lightnessShift,
                    int minHue, int maxHue) {
  if (bitmap.Empty()) return;
  // No shift at all: every pixel would make an HSL round trip, which gives every one of the
  // 16,777,216 colours back exactly (a test checks all of them).
  if (hueShift == 0 && saturationShift == 0 && lightnessShift == 0) return;
  if (bitmap.Format() != PixelFormat::BGR24) bitmap.ConvertToBGR24();
  colour_kernels::HueRangeJob job;
  job.t = hueShift / 360.0;
  job.u = saturationShift / 100.0;
  job.v = lightnessShift / 100.0;
  job.minHue = minHue;
  job.maxHue = maxHue;
  // The single place that picks the vector kernel of this step.
  const auto kernel = PickKernel(colour_kernels::HueRangeRowScalar,
                                 colour_kernels::HueRangeRowAvx2,
                                 colour_kernels::HueRangeRowAvx512);
  const int width = bitmap.Width();
  ParallelFor(bitmap.Height(), 0, std::max(1, 16 * 1024 / width), [&](int begin, int end, int) {
    for (int y = begin; y < end; ++y) kernel(bitmap.RGBRow(y), width, job);
  });
}

}  // namespace vantrel
