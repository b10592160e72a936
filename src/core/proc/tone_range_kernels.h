#pragma once
// Row kernels of the tone-range adjustment (internal to core/proc). A job is up to three
// lightness tables applied one after the other to each pixel, each pass an HSL round trip that
// ends in bytes. The vector kernels perform the double operations of core/image/hsl.h in the
// same order, so they give the same bytes as RowScalar; the tests compare them.
#include "core/image/colors.h"

namespace vantrel::tone_kernels {

struct ToneRangeJob {
  const double* tables[3] = {nullptr, nullptr, nullptr};  // 101 entries each, already / 100
  int count = 0;
};

void RowScalar(TRGB* row, int width, const ToneRangeJob& job);
void RowAvx2(TRGB* row, int width, const ToneRangeJob& job);
void RowAvx512(TRGB* row, int width, const ToneRangeJob& job);

// out[k] = table[k] limited to [0, 1] exactly as HSL2RGB limits L (NaN passes through). The vector
// kernels look up the limited table and skip the clamp per pixel: the same L either way.
inline void LimitTableToUnit(const double* table, double* out) {
  for (int k = 0; k <= 100; ++k) {
    const double l = table[k];
    out[k] = l < 0 ? 0.0 : (l > 1 ? 1.0 : l);
  }
}

}  // namespace vantrel::tone_kernels
