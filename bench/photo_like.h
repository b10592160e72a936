#pragma once
// The benchmarks' stand-in for a photo: smooth gradients with a little noise, photo-like enough
// for branchy scalar code and with hundreds of thousands of distinct colours.
#include <random>

#include "core/image/bitmap.h"
#include "core/util/rounding.h"

namespace vantrel::bench {

inline TIEBitmap PhotoLike(int w, int h) {
  TIEBitmap b(w, h, PixelFormat::BGR24);
  std::mt19937 rng(5);
  for (int y = 0; y < h; ++y) {
    TRGB* row = b.RGBRow(y);
    for (int x = 0; x < w; ++x) {
      const int n = static_cast<int>(rng() % 17) - 8;
      row[x].r = ClampByte(x * 255 / w + n);
      row[x].g = ClampByte(y * 255 / h + n);
      row[x].b = ClampByte((x + 2 * y) * 255 / (w + 2 * h) + n);
    }
  }
  return b;
}

}  // namespace vantrel::bench
