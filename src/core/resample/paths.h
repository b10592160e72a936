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
void NearestPlane(const Plane<uint8_t>& source, const Plane<uint8_t>& target);

}  // namespace vantrel::resample_detail
