// AVX-512 kernel of the tone-range adjustment: sixteen pixels per step, split into planes with
// one byte shuffle; the maximum's channel is found once per pass on 16 int32 lanes, the doubles
// run as two groups of eight through the HSL round trip of core/image/hsl_avx512.h, and all
// passes of the job happen in registers (each pass ends in bytes, as in the scalar kernel).
#include <algorithm>

#include "core/image/hsl_avx512.h"
#include "core/proc/tone_range_kernels.h"

namespace vantrel::tone_kernels {

namespace {

// One pass over eight pixels: L := table[Trunc(L * 100)]. The table is limited to [0, 1]
// beforehand, which is the clamp HSL2RGB applies to that L.
inline hsl_avx512::Bytes8 Pass8(const hsl_avx512::Pixels8& px, const hsl_avx512::MaxMasks8& k,
                                const double* table, const hsl_avx512::detail::Limits& limits) {
  using namespace hsl_avx512;
  __m256i index;
  const Hsl8 c = RGB2HSL(px, k, &index);
  return HSL2RGBInRange(c.h, c.s, _mm512_i32gather_pd(index, table, 8), limits);
}

inline hsl_avx512::Planes16 Pass16(const hsl_avx512::Planes16& px, const double* table,
                                   const hsl_avx512::detail::Limits& limits) {
  using namespace hsl_avx512;
  const MaxMasks16 k = FindMax(px);
  const Bytes8 lo = Pass8(Pixels8{LowHalf(px.r), LowHalf(px.g), LowHalf(px.b)}, Half(k, 0),
                          table, limits);
  const Bytes8 hi = Pass8(Pixels8{HighHalf(px.r), HighHalf(px.g), HighHalf(px.b)}, Half(k, 1),
                          table, limits);
  return Planes16{LimitToByte(Join(lo.r, hi.r)), LimitToByte(Join(lo.g, hi.g)),
                  LimitToByte(Join(lo.b, hi.b))};
}

}  // namespace

void RowAvx512(TRGB* row, int width, const ToneRangeJob& job) {
  using namespace hsl_avx512;
  if (job.count == 0) return;
  double tables[3][101];
  for (int i = 0; i < job.count; ++i) LimitTableToUnit(job.tables[i], tables[i]);
  const detail::Limits limits;
  // The passes of one pixel form a long chain of dependent operations (each starts from the
  // bytes the previous one left). Running each pass over a block of pixels before the next pass
  // gives the processor many independent chains to overlap; the block stays in L1.
  constexpr int kBlock = 8;  // groups of sixteen pixels
  Planes16 block[kBlock];
  auto* p = reinterpret_cast<uint8_t*>(row);
  for (int x0 = 0; x0 < width; x0 += 16 * kBlock) {
    const int groups = std::min(kBlock, (width - x0 + 15) / 16);
    for (int g = 0; g < groups; ++g)
      block[g] = Load16(p + 3 * (x0 + 16 * g), std::min(16, width - x0 - 16 * g));
    for (int i = 0; i < job.count; ++i)
      for (int g = 0; g < groups; ++g) block[g] = Pass16(block[g], tables[i], limits);
    for (int g = 0; g < groups; ++g)
      Store16(p + 3 * (x0 + 16 * g), std::min(16, width - x0 - 16 * g), block[g]);
  }
}

}  // namespace vantrel::tone_kernels
