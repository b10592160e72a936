// Size rule and dispatch by filter and pixel format; the paths live in their own files.
#include "core/resample/resample.h"

#include <algorithm>

#include "core/resample/paths.h"
#include "core/util/rounding.h"

namespace vantrel {
namespace resample_detail {

Plane<uint8_t> Plane8(const TIEBitmap& b) {
  const int c = b.Format() == PixelFormat::BGR24 ? 3 : (b.Format() == PixelFormat::BGRX32 ? 4 : 1);
  return {const_cast<uint8_t*>(b.Bits()), b.Width(), b.Height(), b.Stride(), c};
}
Plane<uint16_t> Plane16(const TIEBitmap& b) {
  const int c = b.Format() == PixelFormat::RGB48 ? 3 : 1;
  return {reinterpret_cast<uint16_t*>(const_cast<uint8_t*>(b.Bits())), b.Width(), b.Height(),
          b.Stride(), c};
}
Plane<uint8_t> AlphaPlane(const TIEBitmap& b) {
  return {const_cast<uint8_t*>(b.AlphaLine(0)), b.Width(), b.Height(),
          static_cast<size_t>(b.Width()), 1};
}
Plane<uint8_t> Plane8(TIEBitmap& b) { return Plane8(static_cast<const TIEBitmap&>(b)); }
Plane<uint16_t> Plane16(TIEBitmap& b) { return Plane16(static_cast<const TIEBitmap&>(b)); }
Plane<uint8_t> AlphaPlane(TIEBitmap& b) { return AlphaPlane(static_cast<const TIEBitmap&>(b)); }

}  // namespace resample_detail

using namespace resample_detail;

std::pair<int, int> ResolveResampleSize(const TIEBitmap& source, int width, int height) {
  return {width == 0 ? source.Width() : width, height == 0 ? source.Height() : height};
}

void ResampleTo(const TIEBitmap& source, TIEBitmap& target, int TargetWidth, int TargetHeight,
                TResampleFilter filter, const ResampleProgress& progress) {
  if (&source == &target) {
    TIEBitmap result;
    ResampleTo(source, result, TargetWidth, TargetHeight, filter, progress);
    target.Swap(result);
    return;
  }
  const auto [w, h] = ResolveResampleSize(source, TargetWidth, TargetHeight);
  if (source.Empty() || w <= 0 || h <= 0) {
    target.Clear();
    return;
  }
  if (w == source.Width() && h == source.Height()) {
    target = source;
    return;
  }
  // Nearest neighbour serves every filter until the other paths land.
  (void)filter;
  target.Allocate(w, h, source.Format());
  if (source.HasAlpha()) {
    target.AddAlpha();
    target.SetAlphaFullyOpaque(source.AlphaFullyOpaque());
  } else {
    target.RemoveAlpha();
  }
  NearestPath(source, target, w, h, 0, 0);
  if (progress) progress(100);
}

void Resample(TIEBitmap& bitmap, int NewWidth, int NewHeight, TResampleFilter filter,
              const ResampleProgress& progress) {
  const auto [w, h] = ResolveResampleSize(bitmap, NewWidth, NewHeight);
  if (bitmap.Empty() || (w == bitmap.Width() && h == bitmap.Height())) return;
  ResampleTo(bitmap, bitmap, w, h, filter, progress);
}

void Resample(TIEBitmap& bitmap, double ScaleBy, TResampleFilter filter,
              const ResampleProgress& progress) {
  if (ScaleBy == 0 || bitmap.Empty()) return;
  const int w = Round(bitmap.Width() * ScaleBy);
  const int h = Round(bitmap.Height() * ScaleBy);
  if (w <= 0 || h <= 0) return;
  Resample(bitmap, w, h, filter, progress);
}

void ResampleRectTo(const TIEBitmap& source, TIEBitmap& target, int fullWidth, int fullHeight,
                    const TResampleRect& rect, TResampleFilter filter) {
  const auto [fw, fh] = ResolveResampleSize(source, fullWidth, fullHeight);
  const int x0 = std::max(0, rect.x), y0 = std::max(0, rect.y);
  const int x1 = std::min(fw, rect.x + rect.width), y1 = std::min(fh, rect.y + rect.height);
  if (source.Empty() || x1 <= x0 || y1 <= y0) {
    target.Clear();
    return;
  }
  TIEBitmap full;
  ResampleTo(source, full, fw, fh, filter);
  target = full.Crop(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace vantrel
