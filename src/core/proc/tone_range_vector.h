#pragma once
// The vector row driver of the tone-range adjustment, written once over an ISA traits type V
// (core/image/hsl_avx2.h, hsl_avx512.h); tone_range_avx2.cpp and tone_range_avx512.cpp each
// instantiate it. A group of V::kPixels pixels is split into planes, the maximum's channel is
// found once per pass on int32 lanes, and the doubles run in two halves through the HSL round
// trip; every pass ends in bytes, as in the scalar kernel.
#include <algorithm>

#include "core/image/hsl_vector.h"
#include "core/proc/tone_range_kernels.h"

namespace vantrel::tone_kernels {

// One pass over half a group: L := table[Trunc(L * 100)]. The table is limited to [0, 1]
// beforehand, which is the clamp HSL2RGB applies to that L.
template <class V>
inline hsl_vector::Bytes<V> PassHalf(const hsl_vector::Pixels<V>& px, const typename V::Masks& k,
                                     const double* table,
                                     const hsl_vector::detail::Limits<V>& limits) {
  typename V::I index;
  const hsl_vector::Hsl<V> c = hsl_vector::RGB2HSL<V>(px, k, &index);
  return hsl_vector::HSL2RGBInRange<V>(c.h, c.s, V::Gather(table, index), limits);
}

template <class V>
inline typename V::Planes PassGroup(const typename V::Planes& px, const double* table,
                                    const hsl_vector::detail::Limits<V>& limits) {
  const typename V::GroupMasks k = V::FindMax(px);
  const hsl_vector::Bytes<V> lo =
      PassHalf<V>(hsl_vector::HalfPixels<V>(px, 0), V::Half(k, 0), table, limits);
  const hsl_vector::Bytes<V> hi =
      PassHalf<V>(hsl_vector::HalfPixels<V>(px, 1), V::Half(k, 1), table, limits);
  return typename V::Planes{V::LimitToByte(V::Join(lo.r, hi.r)),
                            V::LimitToByte(V::Join(lo.g, hi.g)),
                            V::LimitToByte(V::Join(lo.b, hi.b))};
}

template <class V>
void ToneRangeRow(TRGB* row, int width, const ToneRangeJob& job) {
  if (job.count == 0) return;
  double tables[3][101];
  for (int i = 0; i < job.count; ++i) LimitTableToUnit(job.tables[i], tables[i]);
  const hsl_vector::detail::Limits<V> limits;
  // The passes of one pixel form a long chain of dependent operations (each starts from the
  // bytes the previous one left). Running each pass over a block of 128 pixels before the next
  // pass gives the processor many independent chains to overlap; the block stays in L1.
  constexpr int kGroup = V::kPixels;
  constexpr int kBlock = 128 / kGroup;  // groups
  typename V::Planes block[kBlock];
  auto* p = reinterpret_cast<uint8_t*>(row);
  for (int x0 = 0; x0 < width; x0 += kGroup * kBlock) {
    const int groups = std::min(kBlock, (width - x0 + kGroup - 1) / kGroup);
    for (int g = 0; g < groups; ++g)
      block[g] = V::Load(p + 3 * (x0 + kGroup * g), std::min(kGroup, width - x0 - kGroup * g));
    for (int i = 0; i < job.count; ++i)
      for (int g = 0; g < groups; ++g) block[g] = PassGroup<V>(block[g], tables[i], limits);
    for (int g = 0; g < groups; ++g)
      V::Store(p + 3 * (x0 + kGroup * g), std::min(kGroup, width - x0 - kGroup * g), block[g]);
  }
}

}  // namespace vantrel::tone_kernels
