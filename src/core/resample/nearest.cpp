// Nearest neighbour (rfNone): target column x takes source column min(Sw-1, trunc(x*Sw/Dw)),
// row likewise. Pixels are copied unchanged, so every format works, 1-bit images bit by bit.
#include <cstring>
#include <vector>

#include "core/resample/paths.h"

namespace vantrel::resample_detail {
namespace {

// For each of `count` target positions starting at `origin` in a fullTarget-wide result, gives the
// source index (origin + i) * source / fullTarget, truncated and capped at source - 1; with source
// 10, fullTarget 4 and origin 0 the map is 0, 2, 5, 7; fullTarget must be non-zero.
std::vector<int> Map(int fullTarget, int source, int origin, int count) {
  std::vector<int> m(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // The product is taken in 64 bits so that large positions times a large source size cannot
    // overflow int; both operands are non-negative, so the division truncates downward.
    const int64_t t = static_cast<int64_t>(origin + i) * source / fullTarget;  // trunc, >= 0
    m[static_cast<size_t>(i)] = static_cast<int>(t < source - 1 ? t : source - 1);
  }
  return m;
}

}  // namespace

void NearestPath(const TIEBitmap& source, TIEBitmap& target, int fullWidth, int fullHeight,
                 int originX, int originY) {
  const int dw = target.Width(), dh = target.Height();
  // An empty source or target leaves the target untouched before any map is built.
  if (source.Empty() || target.Empty()) return;
  const std::vector<int> xs = Map(fullWidth, source.Width(), originX, dw);
  const std::vector<int> ys = Map(fullHeight, source.Height(), originY, dh);
  // For a 1-bit format this integer division gives 0, which is why BW1 has its own branch below.
  const size_t bpp = static_cast<size_t>(source.BitsPerPixel() / 8);
  for (int y = 0; y < dh; ++y) {
    const int sy = ys[static_cast<size_t>(y)];
    const uint8_t* s = source.ScanLine(sy);
    uint8_t* d = target.ScanLine(y);
    // Bits are packed most significant first: pixel 10 lives in byte 1 under mask 0x20; the row is
    // cleared first so only set pixels need writing.
    if (source.Format() == PixelFormat::BW1) {
      std::memset(d, 0, target.RowBytes());
      for (int x = 0; x < dw; ++x) {
        const int sx = xs[static_cast<size_t>(x)];
        if (s[sx >> 3] & (0x80 >> (sx & 7))) d[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
    } else if (bpp == 3) {
      for (int x = 0; x < dw; ++x) {
        const uint8_t* p = s + 3 * static_cast<size_t>(xs[static_cast<size_t>(x)]);
        d[3 * x] = p[0];
        d[3 * x + 1] = p[1];
        d[3 * x + 2] = p[2];
      }
    } else {
      // Any remaining byte size is copied whole per pixel with the same column map.
      for (int x = 0; x < dw; ++x)
        std::memcpy(d + bpp * static_cast<size_t>(x),
                    s + bpp * static_cast<size_t>(xs[static_cast<size_t>(x)]), bpp);
    }
    // Alpha is one byte per pixel and uses the same column and row maps; it is copied only when
    // both bitmaps carry it.
    if (source.HasAlpha() && target.HasAlpha()) {
      const uint8_t* sa = source.AlphaLine(sy);
      uint8_t* da = target.AlphaLine(y);
      for (int x = 0; x < dw; ++x) da[x] = sa[xs[static_cast<size_t>(x)]];
    }
  }
}

// Copies every channel of each mapped source pixel, so it serves gray, colour and alpha planes
// alike.
void NearestPlane(const Plane<uint8_t>& source, const Plane<uint8_t>& target, const Region& r) {
  const std::vector<int> xs = Map(r.fullWidth, source.width, r.x, target.width);
  const std::vector<int> ys = Map(r.fullHeight, source.height, r.y, target.height);
  const int c = source.channels;
  for (int y = 0; y < target.height; ++y) {
    const uint8_t* s = source.Row(ys[static_cast<size_t>(y)]);
    uint8_t* d = target.Row(y);
    for (int x = 0; x < target.width; ++x)
      for (int k = 0; k < c; ++k) d[x * c + k] = s[xs[static_cast<size_t>(x)] * c + k];
  }
}

}  // namespace vantrel::resample_detail
