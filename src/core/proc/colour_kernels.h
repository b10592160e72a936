#pragma once
// Row kernels of the per-pixel colour steps (internal to core/proc). The vector kernels perform
// the scalar kernels' double operations in the same order, so the bytes are the same; the tests
// compare them on random images.
#include <algorithm>

#include "core/image/colors.h"

namespace vantrel::colour_kernels {

void SaturationRowScalar(TRGB* row, int width, double factor);
void SaturationRowAvx2(TRGB* row, int width, double factor);
void SaturationRowAvx512(TRGB* row, int width, double factor);

struct HueRangeJob {
  double t = 0;   // hue shift in turns (h / 360)
  double u = 0;   // saturation increment (s / 100)
  double v = 0;   // lightness increment (l / 100)
  int minHue = 0;  // degrees
  int maxHue = 0;
};
// The range and its feathers as hue fractions, shared by every kernel. The feathers are cut at 0
// and 359 degrees: they do not wrap through red.
struct HueRangeBounds {
  bool master;  // 0..0 means every hue, no feathers
  double lo, hi;  // the range, m / 360 and M / 360
  double e, f;    // outer ends of the feathers
};
inline HueRangeBounds BoundsOf(const HueRangeJob& job) {
  const int m = job.minHue, mm = job.maxHue;
  return {m == 0 && mm == 0, m / 360.0, mm / 360.0,
          (std::max(m, 20) - 20) / 360.0,    // max(m - 20, 0) without overflow
          (std::min(mm, 339) + 20) / 360.0};  // min(M + 20, 359)
}
void HueRangeRowScalar(TRGB* row, int width, const HueRangeJob& job);
void HueRangeRowAvx2(TRGB* row, int width, const HueRangeJob& job);
void HueRangeRowAvx512(TRGB* row, int width, const HueRangeJob& job);

}  // namespace vantrel::colour_kernels
