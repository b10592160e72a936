#pragma once
// The counts behind the histogram window: per pixel, one count in each of the red, green and
// blue bins, one in the grey bin (21 R + 71 G + 8 B) / 100, and one in the hue bin of its
// integer HSV hue (360 bins). Pure: the window computes it on a worker thread.
#include <array>
#include <cstdint>

#include "core/image/bitmap.h"

namespace vantrel {

struct HistogramCounts {
  std::array<uint64_t, 256> red{};
  std::array<uint64_t, 256> green{};
  std::array<uint64_t, 256> blue{};
  std::array<uint64_t, 256> grey{};
  std::array<uint64_t, 360> hue{};
  uint64_t pixels = 0;
  friend bool operator==(const HistogramCounts&, const HistogramCounts&) = default;
};

inline int HistogramGrey(uint8_t r, uint8_t g, uint8_t b) { return (21 * r + 71 * g + 8 * b) / 100; }

// Counts over the whole image, taken as 24-bit RGB (other formats converted first).
HistogramCounts ComputeHistogram(const TIEBitmap& bitmap);

}  // namespace vantrel
