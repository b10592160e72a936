/*
 * Builds the levels table and applies it to the chosen channels through ApplyChannelTables; a
 * table that changes nothing skips the pixel pass and only converts the format.
 */
#include "core/proc/levels.h"

#include <algorithm>
#include <cmath>

#include "core/util/rounding.h"

namespace vantrel {

ByteTable BuildLevelsTable(int shadow, int midTone, int highlight, int outShadow,
                           int outHighlight) {
  if (highlight == shadow) return IdentityTable();
  const double a = shadow, b = highlight, c = outShadow, d = outHighlight;
  const double beta = 2.0 * midTone / 255.0;
  double g = 1.0;
  // For example, midTone 64 gives beta ≈ 0.502 and g ≈ 5.48 (exponent ≈ 0.18, brighter). midTone
  // 192 gives g ≈ 0.494 (exponent ≈ 2.02, darker). The ends are capped: 0 at 9.99, 255 at 0.01.
  if (midTone < 128)
    g = std::min((1.0 - beta) * 9.0 + 1.0, 9.99);
  else if (midTone > 128)
    g = std::max(1.0 - (beta - 1.0), 0.01);
  ByteTable t{};
  for (int i = 0; i < 256; ++i) {
    double v = (i - a) / (b - a) * 255.0;
    // Only a bent curve is held at the output black point below the input black point; the
    // straight line runs on below it.
    if (midTone != 128) v = 255.0 * std::pow(std::max(0.0, v) / 255.0, 1.0 / g);
    const double out = v / 255.0 * (d - c) + c;
    // The clamp bounds the value before rounding; ClampByte then limits it to 0..255.
    t[i] = ClampByte(Round(Clamp(out, -1.0, 256.0)));
  }
  return t;
}

void Levels(TIEBitmap& bitmap, int shadow, int midTone, int highlight, int outShadow,
            int outHighlight, int channel) {
  if (highlight == shadow || bitmap.Empty()) return;
  if (channel < 0 || channel > 3) return;
  const ByteTable t = BuildLevelsTable(shadow, midTone, highlight, outShadow, outHighlight);
  if (IsIdentityTable(t)) {
    if (bitmap.Format() != PixelFormat::BGR24 && bitmap.Format() != PixelFormat::BGRX32)
      bitmap.ConvertToBGR24();
    return;
  }
  const ByteTable id = IdentityTable();
  // Arguments are in blue, green, red order: blue (3), green (2), red (1), each getting the
  // identity unless chosen or channel is 0.
  ApplyChannelTables(bitmap, channel == 0 || channel == 3 ? t : id,
                     channel == 0 || channel == 2 ? t : id, channel == 0 || channel == 1 ? t : id);
}

}  // namespace vantrel
