// The eight EXIF orientations. Each names how the stored rows must be turned to stand upright;
// the target pixel (dx, dy) takes the source pixel given by SourceOf.
#include <cstring>

#include "core/io/image_io.h"

namespace vantrel {
namespace {

struct Point {
  int x, y;
};

// w, h: source size.
Point SourceOf(int orientation, int dx, int dy, int w, int h) {
  switch (orientation) {
    case 2: return {w - 1 - dx, dy};               // mirrored left-right
    case 3: return {w - 1 - dx, h - 1 - dy};       // turned half round
    case 4: return {dx, h - 1 - dy};               // mirrored top-bottom
    case 5: return {dy, dx};                       // transposed
    case 6: return {dy, h - 1 - dx};               // needs a quarter turn clockwise
    case 7: return {w - 1 - dy, h - 1 - dx};       // transverse
    case 8: return {w - 1 - dy, dx};               // needs a quarter turn anticlockwise
    default: return {dx, dy};
  }
}

}  // namespace

void ApplyExifOrientation(TIEBitmap& bitmap, int orientation) {
  if (orientation < 2 || orientation > 8 || bitmap.Empty()) return;
  const int w = bitmap.Width(), h = bitmap.Height();
  const bool swap = orientation >= 5;
  const int tw = swap ? h : w, th = swap ? w : h;
  TIEBitmap out(tw, th, bitmap.Format());
  if (bitmap.Format() == PixelFormat::BW1) {
    for (int dy = 0; dy < th; ++dy) {
      uint8_t* d = out.ScanLine(dy);
      std::memset(d, 0, (static_cast<size_t>(tw) + 7) / 8);
      for (int dx = 0; dx < tw; ++dx) {
        const Point s = SourceOf(orientation, dx, dy, w, h);
        if (bitmap.ScanLine(s.y)[s.x / 8] & (0x80 >> (s.x % 8))) d[dx / 8] |= static_cast<uint8_t>(0x80 >> (dx % 8));
      }
    }
  } else {
    const size_t bpp = static_cast<size_t>(bitmap.BitsPerPixel() / 8);
    for (int dy = 0; dy < th; ++dy) {
      uint8_t* d = out.ScanLine(dy);
      for (int dx = 0; dx < tw; ++dx) {
        const Point s = SourceOf(orientation, dx, dy, w, h);
        std::memcpy(d + bpp * static_cast<size_t>(dx), bitmap.ScanLine(s.y) + bpp * static_cast<size_t>(s.x), bpp);
      }
    }
  }
  if (bitmap.HasAlpha()) {
    out.AddAlpha();
    for (int dy = 0; dy < th; ++dy) {
      uint8_t* d = out.AlphaLine(dy);
      for (int dx = 0; dx < tw; ++dx) {
        const Point s = SourceOf(orientation, dx, dy, w, h);
        d[dx] = bitmap.AlphaLine(s.y)[s.x];
      }
    }
    out.SetAlphaFullyOpaque(bitmap.AlphaFullyOpaque());
  }
  bitmap = std::move(out);
}

}  // namespace vantrel
