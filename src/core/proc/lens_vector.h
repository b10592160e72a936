#pragma once
// The lens offsets of a row, V::kLanes pixels at a time, written once over an ISA traits type V
// (core/image/hsl_avx2.h, hsl_avx512.h: its doubles); lens_kernels_avx2.cpp and
// lens_kernels_avx512.cpp each instantiate it. The same double operations as RowBody in the same
// order (IEEE add, mul, div and sqrt are exact-rounded in vector registers too; the vector files
// are built without contracting multiply-adds), and the same halves-to-even rounding, so the
// offsets are identical.
#include "core/proc/lens_kernels.h"

namespace vantrel::lens_kernels {

// RoundOffset of every lane: |v| < kFarLimit (NaN is not) rounded by the 1.5 * 2^52 trick, else
// kFar.
template <class V>
inline typename V::I RoundOffsets(typename V::D v) {
  const typename V::D magic = V::Set(6755399441055744.0);
  const typename V::M near = V::And(V::Lt(v, V::Set(kFarLimit)), V::Gt(v, V::Set(-kFarLimit)));
  return V::TruncToInt(V::Pick(V::Set(static_cast<double>(kFar)), V::Sub(V::Add(v, magic), magic), near));
}

template <class V>
void RowVector(const Radial& k, int width, int cx, double dy, int32_t* offX, int32_t* offY) {
  using D = typename V::D;
  const D a = V::Set(k.a), b = V::Set(k.b), c = V::Set(k.c), e = V::Set(k.e), r0 = V::Set(k.r0);
  const D vdy = V::Set(dy), dy2 = V::Mul(vdy, vdy);
  alignas(64) static constexpr double kStep[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  static_assert(V::kLanes <= 8);
  const D step = V::LoadDoubles(kStep);
  int x = 0;
  for (; x + V::kLanes <= width; x += V::kLanes) {
    // x - cx + lane is exact in double, as in the scalar loop.
    const D dx = V::Add(V::Set(x - cx), step);
    const D r = V::Div(V::Sqrt(V::Add(V::Mul(dx, dx), dy2)), r0);
    const D m = V::Add(V::Mul(V::Add(V::Mul(V::Add(V::Mul(a, r), b), r), c), r), e);
    V::StoreInts(offX + x, RoundOffsets<V>(V::Mul(dx, m)));
    V::StoreInts(offY + x, RoundOffsets<V>(V::Mul(vdy, m)));
  }
  // The rest through the reference loop, the centre shifted so that pixel x is its pixel 0.
  if (x < width) RowBody(k, width - x, cx - x, dy, offX + x, offY + x);
}

}  // namespace vantrel::lens_kernels
