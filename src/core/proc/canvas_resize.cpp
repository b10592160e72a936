/*
 * Changes the canvas size with the image kept centred: a new BGR24 bitmap is filled with `fill`,
 * given an alpha channel when the source has one, and the overlapping rectangle of colour and
 * alpha rows is copied before the two bitmaps are swapped.
 */
#include <algorithm>
#include <cstring>

#include "core/proc/geometry.h"
#include "core/proc/geometry_common.h"
#include "core/util/error.h"

namespace vantrel {

void ResizeCanvasCentered(TIEBitmap& bitmap, int newWidth, int newHeight, TColor fill) {
  geometry_detail::EnsureBGR24(bitmap);
  if (bitmap.Empty()) return;
  const int w = bitmap.Width(), h = bitmap.Height();
  // Same size returns before the size check, so nothing is reallocated.
  if (newWidth == w && newHeight == h) return;
  if (newWidth <= 0 || newHeight <= 0) throw Error("Invalid canvas size");
  // Source position of the new image's top-left pixel: (old - new) div 2, toward zero.
  const int offX = (w - newWidth) / 2, offY = (h - newHeight) / 2;
  TIEBitmap out(newWidth, newHeight, PixelFormat::BGR24);
  out.Fill(fill);
  if (bitmap.HasAlpha()) {
    // Uncovered pixels of the new alpha stay 255.
    out.AddAlpha(255);
    out.SetAlphaFullyOpaque(bitmap.AlphaFullyOpaque());
  }
  // Overlap in source columns: w = 10 shrinking to 5 gives offX = 2, so columns 2..6 land at 0..4;
  // w = 5 growing to 10 gives offX = -2, so columns 0..4 land at 2..6.
  const int x0 = std::max(0, offX), x1 = std::min(w, offX + newWidth);
  const int y0 = std::max(0, offY), y1 = std::min(h, offY + newHeight);
  for (int y = y0; y < y1 && x0 < x1; ++y) {
    std::memcpy(out.RGBRow(y - offY) + (x0 - offX), bitmap.RGBRow(y) + x0,
                static_cast<size_t>(x1 - x0) * 3);
    if (bitmap.HasAlpha())
      std::memcpy(out.AlphaLine(y - offY) + (x0 - offX), bitmap.AlphaLine(y) + x0,
                  static_cast<size_t>(x1 - x0));
  }
  bitmap.Swap(out);
}

}  // namespace vantrel
