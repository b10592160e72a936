#include "core/info/histogram.h"

#include <vector>

#include "core/info/channels.h"
#include "core/util/parallel.h"
#include "core/util/rounding.h"

namespace vantrel {

namespace {

// The hue of every triple of channels already scaled to 0..99: a photo has millions of pixels
// but only a million scaled triples, so the divisions are done once per triple.
const std::vector<uint16_t>& HueOfScaled() {
  static const std::vector<uint16_t> table = [] {
    std::vector<uint16_t> t(100 * 100 * 100);
    // IntegerHSV takes bytes: find one byte per scaled level (the scale is monotonic).
    std::array<uint8_t, 100> byteOf{};
    for (int v = 255; v >= 0; --v) byteOf[static_cast<size_t>(Round(v / 255.0 * 99))] = static_cast<uint8_t>(v);
    for (int r = 0; r < 100; ++r)
      for (int g = 0; g < 100; ++g)
        for (int b = 0; b < 100; ++b)
          t[static_cast<size_t>((r * 100 + g) * 100 + b)] = static_cast<uint16_t>(
              IntegerHSV(byteOf[static_cast<size_t>(r)], byteOf[static_cast<size_t>(g)], byteOf[static_cast<size_t>(b)]).h);
    return t;
  }();
  return table;
}

}  // namespace

THistogramCounts ComputeHistogram(const TIEBitmap& bitmap) {
  THistogramCounts total;
  if (bitmap.Empty()) return total;
  TIEBitmap converted;
  const TIEBitmap& rgb = bitmap.Format() == PixelFormat::BGR24 ? bitmap : (converted = bitmap.ToBGR24());
  std::array<int, 256> scaled{};
  for (int v = 0; v < 256; ++v) scaled[static_cast<size_t>(v)] = Round(v / 255.0 * 99);
  const auto& hueOf = HueOfScaled();
  const int parts = ParallelParts(rgb.Height(), 0, 64);
  std::vector<THistogramCounts> partial(static_cast<size_t>(parts));
  ParallelFor(rgb.Height(), parts, 64, [&](int begin, int end, int part) {
    THistogramCounts& h = partial[static_cast<size_t>(part)];
    for (int y = begin; y < end; ++y) {
      const TRGB* row = rgb.RGBRow(y);
      for (int x = 0; x < rgb.Width(); ++x) {
        const TRGB p = row[x];
        ++h.red[p.r];
        ++h.green[p.g];
        ++h.blue[p.b];
        ++h.grey[static_cast<size_t>(HistogramGrey(p.r, p.g, p.b))];
        ++h.hue[hueOf[static_cast<size_t>((scaled[p.r] * 100 + scaled[p.g]) * 100 + scaled[p.b])]];
      }
    }
  });
  for (const THistogramCounts& h : partial) {
    for (size_t i = 0; i < 256; ++i) {
      total.red[i] += h.red[i];
      total.green[i] += h.green[i];
      total.blue[i] += h.blue[i];
      total.grey[i] += h.grey[i];
    }
    for (size_t i = 0; i < 360; ++i) total.hue[i] += h.hue[i];
  }
  total.pixels = static_cast<uint64_t>(rgb.Width()) * static_cast<uint64_t>(rgb.Height());
  return total;
}

}  // namespace vantrel
