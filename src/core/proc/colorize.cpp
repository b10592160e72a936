// Colorize (sepia): a grey value on the 0..99 scale turned into a colour of fixed hue and
// saturation with integer HSV arithmetic. The result depends on the grey value g alone, which
// takes only 100 values, so the colours are computed once and looked up per pixel.
#include <algorithm>

#include "core/proc/colour.h"
#include "core/util/parallel.h"
#include "core/util/rounding.h"

namespace vantrel {
namespace {

uint8_t ToByte(int c) { return ClampByte(Round(c / 99.0 * 255.0)); }

TRGB HsvColour(int hue, int sat, int value) {
  if (sat == 0) {
    const uint8_t c = ToByte(value);
    return TRGB{c, c, c};
  }
  const int i = hue / 60, r = hue % 60;
  const int p = value - (sat * value) / 99;
  const int q = value - (sat * value * r) / 5940;
  const int t = value - (sat * value * (60 - r)) / 5940;
  int red, green, blue;
  switch (i) {
    case 0: red = value, green = t, blue = p; break;
    case 1: red = q, green = value, blue = p; break;
    case 2: red = p, green = value, blue = t; break;
    case 3: red = p, green = q, blue = value; break;
    case 4: red = t, green = p, blue = value; break;
    default: red = value, green = p, blue = q; break;
  }
  return CreateRGB(ToByte(red), ToByte(green), ToByte(blue));
}

}  // namespace

void Colorize(TIEBitmap& bitmap, int hue, int saturation, double lightnessFactor) {
  if (bitmap.Empty()) return;
  if (bitmap.Format() != PixelFormat::BGR24) bitmap.ConvertToBGR24();
  const int sat = Clamp(saturation, 0, 99);
  // Wrapped once, as the setting comes from a 0..359 control; a value further out is limited
  // afterwards so that the sector index stays 0..5.
  int hc = hue;
  if (hc < 0) {
    hc += 360;
  } else if (hc > 359) {
    hc -= 360;
  }
  hc = Clamp(hc, 0, 359);
  TRGB colours[100];
  for (int g = 0; g < 100; ++g) {
    double v = static_cast<double>(g) * lightnessFactor;
    v = v > 0 ? (v > 99 ? 99 : v) : 0;  // limited before Trunc: the same bytes, and NaN safe
    colours[g] = HsvColour(hc, sat, Trunc(v));
  }
  const int width = bitmap.Width();
  ParallelFor(bitmap.Height(), 0, std::max(1, 256 * 1024 / width), [&](int begin, int end, int) {
    for (int y = begin; y < end; ++y) {
      TRGB* row = bitmap.RGBRow(y);
      for (int x = 0; x < width; ++x) {
        const int g = (21 * row[x].r + 71 * row[x].g + 8 * row[x].b) / 256;
        row[x] = colours[g];
      }
    }
  });
}

}  // namespace vantrel
