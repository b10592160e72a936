#pragma once
// The resampling paths behind ResampleTo (resample.cpp dispatches). Each receives a source and
// a target already allocated in the format the path writes, and fills the target. Internal to
// core/resample; tests include it to reach a path directly.
#include <cstdint>

#include "core/image/bitmap.h"
#include "core/resample/resample.h"

namespace vantrel::resample_detail {

// One channel-interleaved plane of 8- or 16-bit samples: a bitmap's pixels or its alpha plane.
template <typename T>
struct Plane {
  T* data = nullptr;
  int width = 0;
  int height = 0;
  size_t stride = 0;  // bytes between rows
  int channels = 1;
  T* Row(int y) const {
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(const_cast<T*>(data)) +
                                static_cast<size_t>(y) * stride);
  }
};

// Which part of the full result a path computes: the target (or target plane) holds the pixels
// from (x, y) of a fullWidth x fullHeight result. Every path gives each pixel the value it has
// in the full result, so drawing a rectangle costs only that rectangle.
struct Region {
  int fullWidth = 0;
  int fullHeight = 0;
  int x = 0;
  int y = 0;
};

Plane<uint8_t> Plane8(TIEBitmap& b);  // Gray8 (1), BGR24 (3), BGRX32 (4)
Plane<uint16_t> Plane16(TIEBitmap& b);  // Gray16 (1), RGB48 (3)
Plane<uint8_t> AlphaPlane(TIEBitmap& b);
Plane<uint8_t> Plane8(const TIEBitmap& b);
Plane<uint16_t> Plane16(const TIEBitmap& b);
Plane<uint8_t> AlphaPlane(const TIEBitmap& b);

// Nearest neighbour: same format in and out (every format, bit by bit for BW1); alpha too.
// `origin` is the position of the target's first pixel within a fullWidth x fullHeight image.
void NearestPath(const TIEBitmap& source, TIEBitmap& target, int fullWidth, int fullHeight,
                 int originX, int originY);
void NearestPlane(const Plane<uint8_t>& source, const Plane<uint8_t>& target, const Region& r);

// Fast linear over 8-bit planes of 1, 3 or 4 channels and 16-bit planes of 1 or 3 channels.
// The target plane holds the pixels from (originX, originY) of a fullW x fullH result.
void FastLinearPlane8(const Plane<uint8_t>& src, const Plane<uint8_t>& dst, int fullW, int fullH,
                      int originX, int originY);
void FastLinearPlane16(const Plane<uint16_t>& src, const Plane<uint16_t>& dst, int fullW,
                       int fullH, int originX, int originY);

// Projections of a BGR24 source to a BW1 target: black on white (rfProjectBW) keeps dark detail,
// white on black (rfProjectWB) bright detail.
void ProjectPath(const TIEBitmap& source, TIEBitmap& target, bool blackOnWhite, const Region& r);

// The two-pass kernel resampler (filters 1..8). The 24-bit form runs its passes in bands; the
// single-channel forms run in the calling thread.
void KernelRGB(const TIEBitmap& source, TIEBitmap& target, TResampleFilter filter,
               const ResampleProgress& progress, const Region& r);
void KernelPlane8(const Plane<uint8_t>& src, const Plane<uint8_t>& dst, TResampleFilter filter,
                  const Region& r);
void KernelPlane16(const Plane<uint16_t>& src, const Plane<uint16_t>& dst,
                   TResampleFilter filter, const Region& r);
// Number of bands of the horizontal pass for a source of this many pixels.
int KernelBandCount(int64_t sourcePixels);
// Tests: pretend the machine has this many logical processors (0 = the real count).
void SetKernelProcessorCountForTesting(int count);

// Interpolating path (rfBilinear, rfBicubic): Gray8/BGR24/BGRX32 or Gray16/RGB48, same format
// in and out; colour weighted by the source alpha when there is one. `alpha` variants handle a
// lone 8-bit plane.
void InterpolatePath(const TIEBitmap& source, TIEBitmap& target, bool cubic, const Region& r);
void InterpolatePlane8(const Plane<uint8_t>& src, const Plane<uint8_t>& dst, bool cubic,
                       const Region& r);

// Our scaler of filters 14..18 for Gray8, Gray16, BGR24, BGRX32 and RGB48 (same format in and
// out, alpha included), and for a lone 8-bit plane.
enum class ScalerMode { Nearest = 0, Linear = 1, Cubic = 2, Fant = 3, CubicHQ = 4 };
void ScalerPath(const TIEBitmap& source, TIEBitmap& target, ScalerMode mode, const Region& r);
void ScalerPlane8(const Plane<uint8_t>& src, const Plane<uint8_t>& dst, ScalerMode mode,
                  const Region& r);

}  // namespace vantrel::resample_detail
