// Size rule and dispatch by filter and pixel format; the paths live in their own files.
#include "core/resample/resample.h"

#include <algorithm>

#include "core/resample/paths.h"
#include "core/util/rounding.h"

namespace vantrel {
namespace resample_detail {

// The channel count comes from the format (3 for BGR24, 4 for BGRX32, otherwise 1); the const_cast
// lets one Plane type describe both read-only sources and writable targets.
Plane<uint8_t> Plane8(const TIEBitmap& b) {
  const int c = b.Format() == PixelFormat::BGR24 ? 3 : (b.Format() == PixelFormat::BGRX32 ? 4 : 1);
  return {const_cast<uint8_t*>(b.Bits()), b.Width(), b.Height(), b.Stride(), c};
}
// The stride stays in bytes, because Plane::Row steps through a byte pointer before casting back
// to 16-bit samples.
Plane<uint16_t> Plane16(const TIEBitmap& b) {
  const int c = b.Format() == PixelFormat::RGB48 ? 3 : 1;
  return {reinterpret_cast<uint16_t*>(const_cast<uint8_t*>(b.Bits())), b.Width(), b.Height(),
          b.Stride(), c};
}
// The alpha plane starts at row 0 and steps by the width, so its rows are one byte per pixel with
// no padding between them.
Plane<uint8_t> AlphaPlane(const TIEBitmap& b) {
  return {const_cast<uint8_t*>(b.AlphaLine(0)), b.Width(), b.Height(),
          static_cast<size_t>(b.Width()), 1};
}
Plane<uint8_t> Plane8(TIEBitmap& b) { return Plane8(static_cast<const TIEBitmap&>(b)); }
Plane<uint16_t> Plane16(TIEBitmap& b) { return Plane16(static_cast<const TIEBitmap&>(b)); }
Plane<uint8_t> AlphaPlane(TIEBitmap& b) { return AlphaPlane(static_cast<const TIEBitmap&>(b)); }

}  // namespace resample_detail

using namespace resample_detail;

// A requested side of 0 keeps the source's size on that side; negative sizes pass through for the
// callers to reject.
std::pair<int, int> ResolveResampleSize(const TIEBitmap& source, int width, int height) {
  return {width == 0 ? source.Width() : width, height == 0 ? source.Height() : height};
}

namespace {

bool Is8BitInterpolationFormat(PixelFormat f) {
  return f == PixelFormat::Gray8 || f == PixelFormat::BGR24 || f == PixelFormat::BGRX32;
}
bool Is16BitInterpolationFormat(PixelFormat f) {
  return f == PixelFormat::Gray16 || f == PixelFormat::RGB48;
}
// Projections have no single-channel form, so a gray or alpha plane under rfProjectBW or
// rfProjectWB is resized by fast linear instead.
bool UsesFastLinear(TResampleFilter f) {
  return f == rfFastLinear || f == rfProjectBW || f == rfProjectWB;
}

// The target gets an alpha plane exactly when the source has one, and is marked fully opaque only
// when the source's alpha is.
void AllocateLike(TIEBitmap& target, int w, int h, PixelFormat format, const TIEBitmap& source) {
  target.Allocate(w, h, format);
  if (source.HasAlpha()) {
    target.AddAlpha();
  } else {
    target.RemoveAlpha();
  }
  target.SetAlphaFullyOpaque(source.HasAlpha() && source.AlphaFullyOpaque());
}

// An 8-bit plane (gray pixels or an alpha plane) by the single-channel path of `filter`.
void ResamplePlane8(const Plane<uint8_t>& src, const Plane<uint8_t>& dst, TResampleFilter filter,
                    const Region& r) {
  if (filter == rfNone) {
    NearestPlane(src, dst, r);
  } else if (IsKernelFilter(filter)) {
    KernelPlane8(src, dst, filter, r);
  } else if (UsesFastLinear(filter)) {
    FastLinearPlane8(src, dst, r.fullWidth, r.fullHeight, r.x, r.y);
  } else if (filter == rfBilinear || filter == rfBicubic) {
    InterpolatePlane8(src, dst, filter == rfBicubic, r);
  } else {
    // The mode is the filter's offset from rfWICNearestNeighbor, so the scaler filters must keep
    // the same order as ScalerMode.
    ScalerPlane8(src, dst, static_cast<ScalerMode>(filter - rfWICNearestNeighbor), r);
  }
}

ScalerMode ModeOf(TResampleFilter filter) {
  return static_cast<ScalerMode>(filter - rfWICNearestNeighbor);
}

// The colour of a BW1 source through its 0/255 grey copy; the target is 24-bit.
void ResampleBW1Colour(const TIEBitmap& source, TIEBitmap& target, TResampleFilter filter,
                       const Region& r) {
  // Each set bit becomes 255 and each clear bit 0, read most significant bit first.
  TIEBitmap gray(source.Width(), source.Height(), PixelFormat::Gray8);
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* s = source.ScanLine(y);
    uint8_t* d = gray.ScanLine(y);
    for (int x = 0; x < source.Width(); ++x) d[x] = (s[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
  }
  TIEBitmap small(target.Width(), target.Height(), PixelFormat::Gray8);
  if (filter == rfBilinear || filter == rfBicubic) {
    InterpolatePath(gray, small, filter == rfBicubic, r);
  } else if (IsScalerFilter(filter)) {
    ScalerPath(gray, small, ModeOf(filter), r);
  } else {
    ResamplePlane8(Plane8(gray), Plane8(small), filter, r);
  }
  // The grey result is copied into all three channels of the 24-bit target.
  for (int y = 0; y < target.Height(); ++y) {
    const uint8_t* s = small.ScanLine(y);
    uint8_t* d = target.ScanLine(y);
    for (int x = 0; x < target.Width(); ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[x];
  }
}

// Fills `target` (allocated here as w x h) with the pixels from (r.x, r.y) of the full result.
void Dispatch(const TIEBitmap& source, TIEBitmap& target, int w, int h, TResampleFilter filter,
              const ResampleProgress& progress, const Region& r) {
  const PixelFormat format = source.Format();
  // Nearest neighbour keeps the source format and copies alpha itself, so it returns before the
  // shared alpha step.
  if (filter == rfNone) {
    AllocateLike(target, w, h, format, source);
    NearestPath(source, target, r.fullWidth, r.fullHeight, r.x, r.y);  // alpha included
    return;
  }
  // Only the scaler resizes alpha together with the colour; every other branch leaves alpha to the
  // step at the end.
  bool alphaDone = false;
  if (format == PixelFormat::BW1) {
    if (filter == rfProjectBW || filter == rfProjectWB) {
      AllocateLike(target, w, h, PixelFormat::BW1, source);
      // The projection reads 24-bit pixels, so a BW1 source is widened first; the result stays
      // BW1.
      ProjectPath(source.ToBGR24(), target, filter == rfProjectBW, r);
    } else {
      // Any other filter turns a BW1 source into a 24-bit result through its grey copy.
      AllocateLike(target, w, h, PixelFormat::BGR24, source);
      ResampleBW1Colour(source, target, filter, r);
    }
  } else {
    const bool interpolating = filter == rfBilinear || filter == rfBicubic;
    if (interpolating && !Is8BitInterpolationFormat(format) &&
        !Is16BitInterpolationFormat(format)) {
      // Formats the interpolating path cannot read take the default filter; when that is an
      // interpolating filter itself, the high-quality scaler (it reads every format).
      filter = DefaultResampleFilter();
      if (filter == rfBilinear || filter == rfBicubic) filter = rfWICCubicHQ;
    }
    if (filter == rfBilinear || filter == rfBicubic) {
      AllocateLike(target, w, h, format, source);
      InterpolatePath(source, target, filter == rfBicubic, r);
    } else if (IsScalerFilter(filter)) {
      AllocateLike(target, w, h, format, source);
      ScalerPath(source, target, ModeOf(filter), r);
      alphaDone = true;
    } else if (format == PixelFormat::Gray8) {
      AllocateLike(target, w, h, format, source);
      ResamplePlane8(Plane8(source), Plane8(target), filter, r);
    } else if (format == PixelFormat::Gray16) {
      AllocateLike(target, w, h, format, source);
      if (IsKernelFilter(filter)) {
        KernelPlane16(Plane16(source), Plane16(target), filter, r);
      } else {
        FastLinearPlane16(Plane16(source), Plane16(target), r.fullWidth, r.fullHeight, r.x, r.y);
      }
    } else {
      // All other formats are resized as BGR24, so their result is 24-bit (or BW1 for
      // projections); the converted copy lives until the end of this branch.
      TIEBitmap copy;
      if (format != PixelFormat::BGR24) copy = source.ToBGR24();
      const TIEBitmap& rgb = format == PixelFormat::BGR24 ? source : copy;
      if (filter == rfProjectBW || filter == rfProjectWB) {
        AllocateLike(target, w, h, PixelFormat::BW1, source);
        ProjectPath(rgb, target, filter == rfProjectBW, r);
      } else if (filter == rfFastLinear) {
        AllocateLike(target, w, h, PixelFormat::BGR24, source);
        FastLinearPlane8(Plane8(rgb), Plane8(target), r.fullWidth, r.fullHeight, r.x, r.y);
      } else {
        AllocateLike(target, w, h, PixelFormat::BGR24, source);
        KernelRGB(rgb, target, filter, progress, r);
      }
    }
  }
  // The alpha plane follows the colour with the same filter through the single-channel path.
  if (source.HasAlpha() && !alphaDone)
    ResamplePlane8(AlphaPlane(source), AlphaPlane(target), filter, r);
}

}  // namespace

void ResampleTo(const TIEBitmap& source, TIEBitmap& target, int TargetWidth, int TargetHeight,
                TResampleFilter filter, const ResampleProgress& progress) {
  // Resizing in place goes through a temporary result that is then swapped in, so the source is
  // never overwritten while it is still being read.
  if (&source == &target) {
    TIEBitmap result;
    ResampleTo(source, result, TargetWidth, TargetHeight, filter, progress);
    target.Swap(result);
    return;
  }
  const auto [w, h] = ResolveResampleSize(source, TargetWidth, TargetHeight);
  // An empty source or a non-positive size leaves an empty target.
  if (source.Empty() || w <= 0 || h <= 0) {
    target.Clear();
    return;
  }
  // An unchanged size is a plain copy with no filtering, reported as finished.
  if (w == source.Width() && h == source.Height()) {
    target = source;
    if (progress) progress(100);
    return;
  }
  // Filter values that do not name a known filter fall back to the default.
  if (!ResampleFilterFromValue(static_cast<int>(filter))) filter = DefaultResampleFilter();
  Dispatch(source, target, w, h, filter, progress, Region{w, h, 0, 0});
  // Completion is reported here even when the kernel path has already sent partial percentages.
  if (progress) progress(100);
}

void Resample(TIEBitmap& bitmap, int NewWidth, int NewHeight, TResampleFilter filter,
              const ResampleProgress& progress) {
  const auto [w, h] = ResolveResampleSize(bitmap, NewWidth, NewHeight);
  // Empty bitmaps and unchanged sizes return without touching the bitmap.
  if (bitmap.Empty() || (w == bitmap.Width() && h == bitmap.Height())) return;
  ResampleTo(bitmap, bitmap, w, h, filter, progress);
}

void Resample(TIEBitmap& bitmap, double ScaleBy, TResampleFilter filter,
              const ResampleProgress& progress) {
  if (ScaleBy == 0 || bitmap.Empty()) return;
  // Each side is rounded separately: a 200 x 50 image scaled by 1.5 asks for 300 x 75.
  const int w = Round(bitmap.Width() * ScaleBy);
  const int h = Round(bitmap.Height() * ScaleBy);
  // A side that rounds to 0 keeps its size by the size rule (a 3 x 100 strip scaled by 0.1
  // becomes 3 x 10), so the other side still reaches its bound; negative factors do nothing.
  if (w < 0 || h < 0) return;
  Resample(bitmap, w, h, filter, progress);
}

void ResampleRectTo(const TIEBitmap& source, TIEBitmap& target, int fullWidth, int fullHeight,
                    const ResampleRect& rect, TResampleFilter filter) {
  if (&source == &target) {
    TIEBitmap result;
    ResampleRectTo(source, result, fullWidth, fullHeight, rect, filter);
    target.Swap(result);
    return;
  }
  const auto [fw, fh] = ResolveResampleSize(source, fullWidth, fullHeight);
  // The rectangle is clipped to the full result: with a full width of 10, x = -5 and width 20 give
  // columns 0 to 10, so w = 10.
  const int x0 = std::max(0, rect.x), y0 = std::max(0, rect.y);
  const int x1 = std::min(fw, rect.x + rect.width), y1 = std::min(fh, rect.y + rect.height);
  if (source.Empty() || x1 <= x0 || y1 <= y0) {
    target.Clear();
    return;
  }
  const int w = x1 - x0, h = y1 - y0;
  // A full result the size of the source needs no filtering, so the rectangle is cropped straight
  // from it.
  if (fw == source.Width() && fh == source.Height()) {
    target = source.Crop(x0, y0, w, h);
    return;
  }
  if (!ResampleFilterFromValue(static_cast<int>(filter))) filter = DefaultResampleFilter();
  // No progress is reported here; the region places the target at (x0, y0) in the fw x fh result.
  Dispatch(source, target, w, h, filter, {}, Region{fw, fh, x0, y0});
}

}  // namespace vantrel
