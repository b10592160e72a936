#pragma once
// Small helpers shared by the geometry files (internal to core/proc).
#include <cstdint>
#include <cstring>

#include "core/image/bitmap.h"

namespace vantrel::geometry_detail {

inline void EnsureBGR24(TIEBitmap& b) {
  if (b.Format() != PixelFormat::BGR24) b.ConvertToBGR24();
}

// A bitmap of the given size with the source's alpha presence (alpha unspecified).
inline TIEBitmap LikeWithSize(const TIEBitmap& source, int width, int height) {
  TIEBitmap out(width, height, PixelFormat::BGR24);
  if (source.HasAlpha()) {
    out.AddAlpha(255);
    out.SetAlphaFullyOpaque(source.AlphaFullyOpaque());
  }
  return out;
}

// Rotate(bitmap, angle, any mode, background) followed by ResizeCanvasCentered(bitmap, width,
// height, background), with the same bytes; when the cut lies inside the rotated picture only the
// kept part of it is computed (shear_rotate.cpp).
void RotateCentredCut(TIEBitmap& bitmap, double angle, TColor background, int width, int height);

}  // namespace vantrel::geometry_detail
