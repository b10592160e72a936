// Saturation: each channel's distance from the luminance Y = 0.3 R + 0.59 G + 0.11 B, scaled.
#include <algorithm>

#include "core/proc/colour.h"
#include "core/proc/colour_kernels.h"
#include "core/util/cpu.h"
#include "core/util/parallel.h"
#include "core/util/rounding.h"

namespace vantrel {

namespace colour_kernels {
namespace {

// clamp(Round(v)); limited first, which gives the same byte and no integer overflow for a huge
// factor.
uint8_t LimitAndRound(double v) {
  return static_cast<uint8_t>(Round(v < 0 ? 0.0 : (v > 255 ? 255.0 : v)));
}

}  // namespace

void SaturationRowScalar(TRGB* row, int width, double d) {
  for (int x = 0; x < width; ++x) {
    const double r = row[x].r, g = row[x].g, b = row[x].b;
    const double y = 0.3 * r + 0.59 * g + 0.11 * b;
    const double nr = (0.7 * r - 0.59 * g - 0.11 * b) * d + y;
    const double ng = (-0.3 * r + 0.41 * g - 0.11 * b) * d + y;
    const double nb = (-0.3 * r - 0.59 * g + 0.89 * b) * d + y;
    row[x].r = LimitAndRound(nr);
    row[x].g = LimitAndRound(ng);
    row[x].b = LimitAndRound(nb);
  }
}

}  // namespace colour_kernels

namespace colour_detail {

// Saturation over the bitmap, each row first passing through `pre` (the temperature and tint
// tables of the record) so that the record reads and writes memory once.
void RunSaturation(TIEBitmap& bitmap, double factor, const ChannelTables* pre) {
  if (bitmap.Empty()) return;
  if (bitmap.Format() != PixelFormat::BGR24) bitmap.ConvertToBGR24();
  if (pre && pre->IsIdentity()) pre = nullptr;
  // d = 1 gives every channel back exactly: (c - Y) + Y is off by far less than half a level.
  const bool saturate = factor != 1.0;
  if (!saturate && !pre) return;
  // The single place that picks the vector kernels of this step.
  const auto kernel = PickKernel(colour_kernels::SaturationRowScalar,
                                 colour_kernels::SaturationRowAvx2,
                                 colour_kernels::SaturationRowAvx512);
  const ChannelTablesRowFn lut = ChannelTablesRowKernel();
  const int width = bitmap.Width();
  const int minRows = std::max(1, (64 * 1024) / width);
  ParallelFor(bitmap.Height(), 0, minRows, [&](int begin, int end, int) {
    for (int y = begin; y < end; ++y) {
      if (pre) lut(bitmap.ScanLine(y), static_cast<size_t>(width), 3, *pre);
      if (saturate) kernel(bitmap.RGBRow(y), width, factor);
    }
  });
}

}  // namespace colour_detail

void Saturation(TIEBitmap& bitmap, double factor) {
  colour_detail::RunSaturation(bitmap, factor, nullptr);
}

}  // namespace vantrel
