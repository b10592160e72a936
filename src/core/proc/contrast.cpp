// Contrast: a linear stretch around a pivot (100 plus the mid-point offset, not 128).
#include <cmath>

#include "core/proc/tone.h"
#include "core/util/rounding.h"

namespace vantrel {

ByteTable ContrastLut(int contrast, int midPointOffset) {
  if (contrast == 0) return IdentityTable();
  const int c = Clamp(contrast, -255, 255);
  const int m = Clamp(midPointOffset, -100, 100);
  const int v = c + 100;
  double k = 1.0;
  // Below 100 the slope shrinks: contrast -50 gives v = 50 and k = 1 / (5 - 2) = 1/3; contrast
  // -100 gives 1/5.
  if (v < 100) {
    k = 1.0 / (5.0 - v / 25.0);
  } else if (v > 100) {
    // Contrast 50 gives k = 2, so with pivot 100 input 150 becomes trunc(50 * 2 + 100) = 200.
    k = (v - 100) / 50.0 + 1.0;
  }
  const int pivot = m + 100;
  ByteTable t{};
  for (int i = 0; i < 256; ++i) {
    double r = std::trunc((i - pivot) * k + pivot);
    if (r < 0) r = 0;
    if (r > 255) r = 255;
    t[i] = static_cast<uint8_t>(r);
  }
  return t;
}

void Contrast(TIEBitmap& bitmap, int contrast, int midPointOffset, bool red, bool green,
              bool blue) {
  if (contrast == 0) return;
  const ByteTable t = ContrastLut(contrast, midPointOffset);
  // Channels not selected keep the default identity tables, so they pass unchanged.
  ChannelTables luts;
  if (red) luts.red = t;
  if (green) luts.green = t;
  if (blue) luts.blue = t;
  ApplyChannelTables(bitmap, luts);
}

}  // namespace vantrel
