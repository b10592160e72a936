/*
 * Counts every pixel into its red, green, blue, grey and hue bins, with the rows split into parts
 * run through ParallelFor. Each part fills its own HistogramCounts, so no bin is written by two
 * threads, and the parts are summed once all have finished. The hue is looked up in the shared
 * table by the channels scaled to 0..99.
 */
#include "core/info/histogram.h"

#include <vector>

#include "core/info/hsv_table.h"
#include "core/util/parallel.h"

namespace vantrel {

HistogramCounts ComputeHistogram(const TIEBitmap& bitmap) {
  HistogramCounts total;
  if (bitmap.Empty()) return total;
  TIEBitmap converted;
  // A BGR24 image is read in place; any other format is converted into the local copy, which lives
  // until the function returns.
  const TIEBitmap& rgb = bitmap.Format() == PixelFormat::BGR24 ? bitmap : (converted = bitmap.ToBGR24());
  const auto& scaled = hsv_table::Scale99();
  const auto& hsv = hsv_table::Table();
  const int parts = ParallelParts(rgb.Height(), 0, 64);
  std::vector<HistogramCounts> partial(static_cast<size_t>(parts));
  ParallelFor(rgb.Height(), parts, 64, [&](int begin, int end, int part) {
    HistogramCounts& h = partial[static_cast<size_t>(part)];
    for (int y = begin; y < end; ++y) {
      const TRGB* row = rgb.RGBRow(y);
      for (int x = 0; x < rgb.Width(); ++x) {
        const TRGB p = row[x];
        ++h.red[p.r];
        ++h.green[p.g];
        ++h.blue[p.b];
        ++h.grey[static_cast<size_t>(HistogramGrey(p.r, p.g, p.b))];
        ++h.hue[hsv[(static_cast<size_t>(scaled[p.r]) * 100 + scaled[p.g]) * 100 + scaled[p.b]].h];
      }
    }
  });
  for (const HistogramCounts& h : partial) {
    for (size_t i = 0; i < 256; ++i) {
      total.red[i] += h.red[i];
      total.green[i] += h.green[i];
      total.blue[i] += h.blue[i];
      total.grey[i] += h.grey[i];
    }
    for (size_t i = 0; i < 360; ++i) total.hue[i] += h.hue[i];
  }
  // The pixel count is a 64-bit product, so a large image cannot overflow it.
  total.pixels = static_cast<uint64_t>(rgb.Width()) * static_cast<uint64_t>(rgb.Height());
  return total;
}

}  // namespace vantrel
