// Automatic enhancement, method 4: white balance. The near-white pixels (low saturation, high
// lightness, hue outside three excluded bands) are averaged per channel, and each channel is
// scaled so that this average becomes 255.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/image/hsl.h"
#include "core/proc/auto_enhance.h"
#include "core/proc/channel_lut.h"
#include "core/util/parallel.h"
#include "core/util/rounding.h"

namespace vantrel {

namespace {

bool NearWhite(TRGB p) {
  // L > 0.7 needs max + min above 0.7 * 510 = 357 (the exact test below decides the rest), so
  // the many darker pixels skip the conversion.
  const int mx = std::max({p.r, p.g, p.b}), mn = std::min({p.r, p.g, p.b});
  if (mx + mn <= 356) return false;
  const HslPixel c = RGB2HSL(p);
  if (!(c.s < 0.3 && c.l > 0.7)) return false;
  const double h = c.h;
  return !((h >= 0.01 && h <= 0.04) || (h >= 0.35 && h <= 0.5) || (h >= 0.57 && h <= 0.59));
}

struct Sums {
  uint64_t b = 0, g = 0, r = 0, count = 0;
};

}  // namespace

void AutoWhiteBalance(TIEBitmap& bitmap) {
  if (bitmap.Format() != PixelFormat::BGR24) bitmap.ConvertToBGR24();
  if (bitmap.Empty()) return;
  const int w = bitmap.Width();
  // Integer sums per part, added afterwards: exact whatever the split.
  std::vector<Sums> parts(static_cast<size_t>(ParallelParts(bitmap.Height(), 0, 64)));
  ParallelFor(bitmap.Height(), static_cast<int>(parts.size()), 64, [&](int begin, int end, int part) {
    Sums s;
    for (int y = begin; y < end; ++y) {
      const TRGB* row = bitmap.RGBRow(y);
      for (int x = 0; x < w; ++x) {
        if (!NearWhite(row[x])) continue;
        s.b += row[x].b;
        s.g += row[x].g;
        s.r += row[x].r;
        ++s.count;
      }
    }
    parts[static_cast<size_t>(part)] = s;
  });
  Sums total;
  for (const Sums& s : parts) {
    total.b += s.b;
    total.g += s.g;
    total.r += s.r;
    total.count += s.count;
  }
  if (total.count == 0) return;  // every average 255: every factor 1
  // Near-white pixels have every channel above 100, so no average is 0.
  const auto table = [&](uint64_t sum) {
    const double factor = 255.0 / (static_cast<double>(sum) / static_cast<double>(total.count));
    ByteTable t{};
    for (int i = 0; i < 256; ++i) {
      const double v = i * factor;
      t[i] = v >= 255.0 ? 255 : static_cast<uint8_t>(Trunc(v));
    }
    return t;
  };
  ApplyChannelTables(bitmap, table(total.b), table(total.g), table(total.r));
}

}  // namespace vantrel
