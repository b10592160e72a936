#pragma once
// The per-row arithmetic of the lens correction: for every pixel of a row its source offsets
// Round(dx m) and Round(dy m) with m = ((a r + b) r + c) r + e and r = sqrt(dx^2 + dy^2) / r0.
// The same IEEE double operations in the same order in both builds (lens_kernels.cpp and the
// AVX2 lens_kernels_avx2.cpp), so the offsets are identical; lens_distortion.cpp picks one.
#include <cmath>
#include <cstdint>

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
