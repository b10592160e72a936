// Gamma correction: output = input^(1 / gamma) on the unit scale, through a table.
#include <cmath>
#include <vector>

#include "core/proc/tone.h"
#include "core/util/error.h"
#include "core/util/parallel.h"
#include "core/util/rounding.h"

namespace vantrel {
namespace {

// A gamma of 0 or below (or not a number) has no meaningful table: 1 / gamma would give
// infinite or negative powers and a table of garbage.
void CheckGamma(double gamma) {
  if (!(gamma > 0) || !std::isfinite(gamma)) throw Error("Invalid Gamma value");
}

}  // namespace

ByteTable GammaLut(double gamma) {
  CheckGamma(gamma);
  const double e = 1.0 / gamma;
  ByteTable t{};
  for (int i = 0; i < 256; ++i) {
    const double v = i == 0 ? 0.0 : 255.0 * std::pow(i / 255.0, e);
    t[i] = ClampByte(Round(v));
  }
  return t;
}

void GammaCorrection(TIEBitmap& bitmap, double gamma, bool red, bool green, bool blue) {
  CheckGamma(gamma);
  if (bitmap.Empty() || gamma == 1.0) return;
  if (bitmap.Format() == PixelFormat::RGB48) {
    const double e = 1.0 / gamma;
    std::vector<uint16_t> t(65536);
    for (int i = 0; i < 65536; ++i) {
      const double v = i == 0 ? 0.0 : 65535.0 * std::pow(i / 65535.0, e);
      t[i] = ClampWord(Round(v));
    }
    const bool use[3] = {red, green, blue};  // RGB48 stores red, green, blue
    const int width = bitmap.Width();
    ParallelFor(bitmap.Height(), 0, std::max(1, 65536 / width), [&](int begin, int end, int) {
      for (int y = begin; y < end; ++y) {
        auto* p = reinterpret_cast<uint16_t*>(bitmap.ScanLine(y));
        for (int x = 0; x < width; ++x, p += 3)
          for (int c = 0; c < 3; ++c)
            if (use[c]) p[c] = t[p[c]];
      }
    });
    return;
  }
  const ByteTable t = GammaLut(gamma);
  ChannelTables luts;
  if (red) luts.red = t;
  if (green) luts.green = t;
  if (blue) luts.blue = t;
  ApplyChannelTables(bitmap, luts);
}

}  // namespace vantrel
