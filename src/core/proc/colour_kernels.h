#pragma once
// Row kernels of the per-pixel colour steps (internal to core/proc). The vector kernels perform
// the scalar kernels' double operations in the same order, so the bytes are the same; the tests
// compare them on random images.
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
void HueRangeRowScalar(TRGB* row, int width, const HueRangeJob& job);
void HueRangeRowAvx2(TRGB* row, int width, const HueRangeJob& job);
void HueRangeRowAvx512(TRGB* row, int width, const HueRangeJob& job);

}  // namespace vantrel::colour_kernels
