// Exposure: a gain of 1 + E / 100 on every channel, truncated.
#include <cmath>

#include "core/proc/tone.h"

namespace vantrel {

ByteTable ExposureLut(int exposure) {
  const double factor = exposure / 100.0 + 1.0;
  ByteTable t{};
  for (int i = 0; i < 256; ++i) {
    // Trunc in double: a huge E would overflow an int before the clamp.
    double v = std::trunc(i * factor);
    // Only the bound the sign of E can cross matters; both are checked, which is the same.
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    t[i] = static_cast<uint8_t>(v);
  }
  return t;
}

void Exposure(TIEBitmap& bitmap, int exposure) {
  if (exposure == 0) return;
  const ByteTable t = ExposureLut(exposure);
  ApplyChannelTables(bitmap, ChannelTables{t, t, t});
}

}  // namespace vantrel
