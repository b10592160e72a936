// Crop with positive margins, then add borders for negative ones.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/proc/geometry.h"
#include "core/proc/geometry_common.h"
#include "core/util/error.h"
#include "core/util/parallel.h"

namespace vantrel {

namespace {

int CheckedSide(int64_t v) {
  if (v > (1 << 20)) throw Error("Bitmap too large: a border of that width cannot be added");
  return static_cast<int>(v);
}

}  // namespace

void CropAndExtend(TIEBitmap& bitmap, int left, int top, int right, int bottom, TColor background) {
  geometry_detail::EnsureBGR24(bitmap);
  if (bitmap.Empty()) return;
  // 1. Crop to the inclusive rectangle; skipped when it is the whole image or turned inside out.
  {
    const int64_t w = bitmap.Width(), h = bitmap.Height();
    const int64_t x1 = std::max(0, left), y1 = std::max(0, top);
    const int64_t x2 = w - std::max(0, right) - 1, y2 = h - std::max(0, bottom) - 1;
    const bool whole = x1 == 0 && y1 == 0 && x2 == w - 1 && y2 == h - 1;
    if (!whole && x2 >= x1 && y2 >= y1) {
      // In place: a cut of a large photo into fresh memory would pay the first touch of every
      // page (the export crops each photo at full resolution).
      bitmap.CropInPlace(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2 - x1 + 1),
                         static_cast<int>(y2 - y1 + 1));
    }
  }
  // 2. Borders.
  const int64_t addL = -std::min<int64_t>(0, left), addT = -std::min<int64_t>(0, top);
  const int64_t addR = -std::min<int64_t>(0, right), addB = -std::min<int64_t>(0, bottom);
  if (addL == 0 && addT == 0 && addR == 0 && addB == 0) return;
  const int w = bitmap.Width(), h = bitmap.Height();
  const int newW = CheckedSide(w + addL + addR), newH = CheckedSide(h + addT + addB);
  TIEBitmap out(newW, newH, PixelFormat::BGR24);
  if (bitmap.HasAlpha()) out.AddAlpha(255);
  // An image under 2 x 2 pixels is only enlarged: content at the top left, black around it.
  const bool tiny = w < 2 || h < 2;
  out.Fill(tiny ? clBlack : background);
  const int atX = tiny ? 0 : static_cast<int>(addL), atY = tiny ? 0 : static_cast<int>(addT);
  for (int y = 0; y < h; ++y) {
    std::memcpy(out.RGBRow(atY + y) + atX, bitmap.RGBRow(y), static_cast<size_t>(w) * 3);
    if (bitmap.HasAlpha()) std::memcpy(out.AlphaLine(atY + y) + atX, bitmap.AlphaLine(y), w);
  }
  if (bitmap.HasAlpha()) out.SetAlphaFullyOpaque(bitmap.AlphaFullyOpaque());
  bitmap.Swap(out);
}

}  // namespace vantrel
