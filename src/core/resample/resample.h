#pragma once
// Changing the pixel size of a bitmap with one of the nineteen filters (filters.h).
//
// Shared rules:
//  - Size rule: a requested width or height of 0 means the source's own. When the resolved size
//    equals the source size, Resample does nothing and ResampleTo copies.
//  - The target gets the source's pixel format, except: rfProjectBW/WB make 1-bit targets from
//    colour sources; a 1-bit source gives a 24-bit target (except for rfNone and the
//    projections); formats the kernels cannot read directly (32-bit, 48-bit) are resampled
//    through a 24-bit copy and give a 24-bit target, unless the filter's path reads them itself
//    (rfNone, rfBilinear/rfBicubic, the scaler filters 14..18).
//  - An alpha plane is resampled after the colour with the same filter; the target's "fully
//    opaque" flag is the source's.
//  - An empty source leaves the target empty.
//  - Results are exact and independent of the number of threads and of the vector path.
//  - progress, when given, receives whole per cents (0..100), on the calling thread.
#include <functional>
#include <utility>

#include "core/image/bitmap.h"
#include "core/resample/filters.h"

namespace vantrel {

using ResampleProgress = std::function<void(int percent)>;

// Resolves the size rule: 0 keeps that side of the source.
std::pair<int, int> ResolveResampleSize(const TIEBitmap& source, int width, int height);

// Replaces `bitmap` by its resampled version (both sides given, proportions not adjusted).
void Resample(TIEBitmap& bitmap, int NewWidth, int NewHeight, TResampleFilter filter,
              const ResampleProgress& progress = {});
// New size (Round(width * ScaleBy), Round(height * ScaleBy)), halves to even, then the size
// rule (a side that rounds to 0 keeps its size); nothing when ScaleBy is 0 or negative or the
// bitmap is empty.
void Resample(TIEBitmap& bitmap, double ScaleBy, TResampleFilter filter,
              const ResampleProgress& progress = {});
// The core: allocates `target` with the resolved size and fills it. `target` may be `source`.
void ResampleTo(const TIEBitmap& source, TIEBitmap& target, int TargetWidth, int TargetHeight,
                TResampleFilter filter, const ResampleProgress& progress = {});

// A rectangle of target pixels.
struct ResampleRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// For drawing: fills `target` (allocated here as the rectangle clipped to the full target size)
// with exactly the pixels of `rect` of the image that ResampleTo(source, ..., fullWidth,
// fullHeight, filter) would produce, for every filter. Only the rectangle is computed, from the
// source pixels it needs, so a zoomed-in view costs what it shows whatever the zoom. The image
// view draws with rfFastLinear while moving and with its quality filter once still.
void ResampleRectTo(const TIEBitmap& source, TIEBitmap& target, int fullWidth, int fullHeight,
                    const ResampleRect& rect, TResampleFilter filter);

}  // namespace vantrel
