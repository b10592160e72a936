/*
 * Mirrors a BGR24 bitmap in place: horizontally by reversing each row's pixels and alpha,
 * vertically by swapping top rows with bottom ones.
 */
#include <algorithm>
#include <vector>

#include "core/proc/geometry.h"
#include "core/proc/geometry_common.h"

namespace vantrel {

void Mirror(TIEBitmap& bitmap, bool horizontal) {
  geometry_detail::EnsureBGR24(bitmap);
  if (bitmap.Empty()) return;
  const int w = bitmap.Width(), h = bitmap.Height();
  if (horizontal) {
    for (int y = 0; y < h; ++y) {
      std::reverse(bitmap.RGBRow(y), bitmap.RGBRow(y) + w);
      if (bitmap.HasAlpha()) std::reverse(bitmap.AlphaLine(y), bitmap.AlphaLine(y) + w);
    }
    return;
  }
  const size_t rowBytes = bitmap.RowBytes();
  std::vector<uint8_t> tmp(rowBytes);
  // y and z meet in the middle; with an odd height the centre row stays put, and y < z stops
  // before rows are swapped back.
  for (int y = 0, z = h - 1; y < z; ++y, --z) {
    std::swap_ranges(bitmap.ScanLine(y), bitmap.ScanLine(y) + rowBytes, bitmap.ScanLine(z));
    if (bitmap.HasAlpha())
      std::swap_ranges(bitmap.AlphaLine(y), bitmap.AlphaLine(y) + w, bitmap.AlphaLine(z));
  }
}

}  // namespace vantrel
