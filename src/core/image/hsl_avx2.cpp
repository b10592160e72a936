// Whole-array entry points of the AVX2 HSL conversion, for the test that compares it with the
// scalar reference on every colour; they run the kernels' own load, maximum and half code.
#include "core/image/hsl_avx2.h"

#include <algorithm>

#include "core/image/hsl.h"

namespace vantrel::hsl_kernels {

void ToHslAvx2(const TRGB* pixels, int count, THSL* out) {
  using namespace hsl_avx2;
  alignas(32) double h[4], s[4], l[4];
  for (int i = 0; i < count; i += 8) {
    const int n = std::min(8, count - i);
    const Planes8 px = Load8(reinterpret_cast<const uint8_t*>(pixels + i), n);
    const MaxMasks8 masks = FindMax(px);
    for (int half = 0; half < 2; ++half) {
      const Pixels4 p = half == 0 ? Pixels4{LowHalf(px.r), LowHalf(px.g), LowHalf(px.b)}
                                  : Pixels4{HighHalf(px.r), HighHalf(px.g), HighHalf(px.b)};
      const Hsl4 c = RGB2HSL(p, Half(masks, half));
      _mm256_store_pd(h, c.h);
      _mm256_store_pd(s, c.s);
      _mm256_store_pd(l, c.l);
      for (int j = 0; j < 4 && 4 * half + j < n; ++j) out[i + 4 * half + j] = THSL{h[j], s[j], l[j]};
    }
  }
}

void FromHslAvx2(const THSL* hsl, int count, TRGB* out) {
  using namespace hsl_avx2;
  alignas(32) double h[8], s[8], l[8];
  const detail::Limits limits;
  for (int i = 0; i < count; i += 8) {
    const int n = std::min(8, count - i);
    for (int j = 0; j < 8; ++j) {
      const THSL c = j < n ? hsl[i + j] : THSL{};
      h[j] = c.h, s[j] = c.s, l[j] = c.l;
    }
    const Bytes4 lo = HSL2RGB(_mm256_load_pd(h), _mm256_load_pd(s), _mm256_load_pd(l), limits);
    const Bytes4 hi =
        HSL2RGB(_mm256_load_pd(h + 4), _mm256_load_pd(s + 4), _mm256_load_pd(l + 4), limits);
    Store8(reinterpret_cast<uint8_t*>(out + i), n,
           Planes8{Join(lo.r, hi.r), Join(lo.g, hi.g), Join(lo.b, hi.b)});
  }
}

}  // namespace vantrel::hsl_kernels
