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
void RowAvx512(TRGB* row, int width, const ToneRangeJob& job);

}  // namespace vantrel::tone_kernels
