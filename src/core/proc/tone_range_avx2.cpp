// AVX2 kernel of the tone-range adjustment, for processors without AVX-512: eight pixels per
// group split into planes with byte shuffles, the maximum's channel found on int32 lanes, the
// doubles in two groups of four through the HSL round trip of core/image/hsl_avx2.h. Each pass
// runs over a block of groups before the next pass (each pass starts from the bytes the previous
// one left), which gives the processor independent work to overlap.
#include <algorithm>

#include "core/image/hsl_avx2.h"
#include "core/proc/tone_range_kernels.h"

namespace vantrel::tone_kernels {

namespace {

inline hsl_avx2::Bytes4 Pass4(const hsl_avx2::Pixels4& px, const hsl_avx2::MaxMasks4& k,
                              const double* table, const hsl_avx2::detail::Limits& limits) {
  using namespace hsl_avx2;
  __m128i index;
  const Hsl4 c = RGB2HSL(px, k, &index);
  return HSL2RGBInRange(c.h, c.s, _mm256_i32gather_pd(table, index, 8), limits);
}

inline __m256i LimitToByte(__m256i v) {
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

inline hsl_avx2::Planes8 Pass8(const hsl_avx2::Planes8& px, const double* table,
                               const hsl_avx2::detail::Limits& limits) {
  using namespace hsl_avx2;
  const MaxMasks8 k = FindMax(px);
  const Bytes4 lo = Pass4(Pixels4{LowHalf(px.r), LowHalf(px.g), LowHalf(px.b)}, Half(k, 0),
                          table, limits);
  const Bytes4 hi = Pass4(Pixels4{HighHalf(px.r), HighHalf(px.g), HighHalf(px.b)}, Half(k, 1),
                          table, limits);
  return Planes8{LimitToByte(Join(lo.r, hi.r)), LimitToByte(Join(lo.g, hi.g)),
                 LimitToByte(Join(lo.b, hi.b))};
}

}  // namespace

void RowAvx2(TRGB* row, int width, const ToneRangeJob& job) {
  using namespace hsl_avx2;
  if (job.count == 0) return;
  double tables[3][101];
  for (int i = 0; i < job.count; ++i) LimitTableToUnit(job.tables[i], tables[i]);
  const detail::Limits limits;
  constexpr int kBlock = 16;  // groups of eight pixels
  Planes8 block[kBlock];
  auto* p = reinterpret_cast<uint8_t*>(row);
  for (int x0 = 0; x0 < width; x0 += 8 * kBlock) {
    const int groups = std::min(kBlock, (width - x0 + 7) / 8);
    for (int g = 0; g < groups; ++g)
      block[g] = Load8(p + 3 * (x0 + 8 * g), std::min(8, width - x0 - 8 * g));
    for (int i = 0; i < job.count; ++i)
      for (int g = 0; g < groups; ++g) block[g] = Pass8(block[g], tables[i], limits);
    for (int g = 0; g < groups; ++g)
      Store8(p + 3 * (x0 + 8 * g), std::min(8, width - x0 - 8 * g), block[g]);
  }
}

}  // namespace vantrel::tone_kernels
