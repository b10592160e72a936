#pragma once
// The per-row arithmetic of the lens correction: for every pixel of a row its source offsets
// Round(dx m) and Round(dy m) with m = ((a r + b) r + c) r + e and r = sqrt(dx^2 + dy^2) / r0.
// The same IEEE double operations in the same order in every build (RowBody below, and the
// vector loop lens_vector.h that the AVX2 and AVX-512 files instantiate), so the offsets are
// identical; lens_distortion.cpp picks one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vantrel::lens_kernels {

struct Radial {
  double a, b, c, e, r0;
};

// Offsets beyond this are outside any bitmap; they are reported as kFar.
constexpr double kFarLimit = 1e9;
constexpr int32_t kFar = INT32_MIN / 2;

using RowFn = void (*)(const Radial& k, int width, int cx, double dy, int32_t* offX,
                       int32_t* offY);
RowFn ScalarRow();
RowFn Avx2Row();
RowFn Avx512Row();

// One target row of the symmetric remap (lens_distortion.cpp): pixels x = 0 .. w - 1 of a row
// whose vertical offset is sy * magY[|x - cx|] (sy = +1 or -1) and whose horizontal offset is
// sign(x - cx) * magX[|x - cx|], gathered from the source into `row` (3 bytes a pixel, black
// outside). `row` has room for 64 bytes past the last pixel. Only for sources under 2 GiB
// (32-bit byte offsets).
struct GatherSource {
  const uint8_t* base;
  size_t stride;
  int width, height, cx, cy;
  uint64_t lastSafe;  // largest byte offset a 4-byte load may start at
};
using GatherFn = void (*)(const GatherSource& src, const int32_t* magX, const int32_t* magY,
                          int32_t sy, uint8_t* row);
GatherFn Avx512Gather();

// The per-pixel step of the gather, shared by the reference build and the vector build's edges:
// writes 4 bytes at `out` (the fourth is overwritten by the next pixel).
static inline void GatherPixel(const GatherSource& s, int32_t offX, int32_t offY, uint8_t* out) {
  // Offsets of kFar (or minus kFar) land far outside; 64-bit sums keep them exact, and one
  // unsigned comparison per axis tests both ends.
  const uint64_t xs = static_cast<uint64_t>(int64_t{offX} + s.cx);
  const uint64_t ys = static_cast<uint64_t>(int64_t{offY} + s.cy);
  uint32_t v = 0;
  if (xs < static_cast<uint64_t>(s.width) && ys < static_cast<uint64_t>(s.height)) {
    const uint64_t at = ys * s.stride + xs * 3;
    if (at <= s.lastSafe) {
      std::memcpy(&v, s.base + at, 4);
    } else {
      std::memcpy(&v, s.base + at, 3);
    }
  }
  std::memcpy(out, &v, 4);
}

// Round halves to even by the 1.5 * 2^52 trick (valid well beyond kFarLimit), as Round does.
static inline int32_t RoundOffset(double v) {
  if (!(std::fabs(v) < kFarLimit)) return kFar;
  const double magic = 6755399441055744.0;
  const double t = v + magic;
  return static_cast<int32_t>(t - magic);
}

static inline void RowBody(const Radial& k, int width, int cx, double dy, int32_t* __restrict offX,
                           int32_t* __restrict offY) {
  for (int x = 0; x < width; ++x) {
    const double dx = x - cx;
    const double r = std::sqrt(dx * dx + dy * dy) / k.r0;
    const double m = ((k.a * r + k.b) * r + k.c) * r + k.e;
    offX[x] = RoundOffset(dx * m);
    offY[x] = RoundOffset(dy * m);
  }
}

}  // namespace vantrel::lens_kernels
