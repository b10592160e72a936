#pragma once
// Largest per-channel difference between two bitmaps of any format (compared as 24-bit colour);
// 1000 when their sizes differ, so any tolerance check fails.
#include <algorithm>
#include <cstdlib>

#include "core/image/bitmap.h"

namespace vantrel::test {

inline int MaxDiff(const TIEBitmap& a, const TIEBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return 1000;
  int worst = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const TRGB p = a.GetPixel(x, y), q = b.GetPixel(x, y);
      worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
    }
  return worst;
}

}  // namespace vantrel::test
