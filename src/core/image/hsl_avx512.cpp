// Whole-array entry points of the AVX-512 HSL conversion, for the test that compares it with the
// scalar reference on every colour. They run the kernels' own code: sixteen pixels loaded and
// split into planes, the maximum found on the bytes, then two halves of eight doubles.
#include "core/image/hsl_avx512.h"

#include <algorithm>

#include "core/image/hsl.h"

namespace vantrel::hsl_kernels {

void ToHslAvx512(const TRGB* pixels, int count, THSL* out) {
  using namespace hsl_avx512;
  alignas(64) double h[8], s[8], l[8];
  for (int i = 0; i < count; i += 16) {
    const int n = std::min(16, count - i);
    const Planes16 px = Load16(reinterpret_cast<const uint8_t*>(pixels + i), n);
    const MaxMasks16 masks = FindMax(px);
    for (int half = 0; half < 2; ++half) {
      const Pixels8 p = half == 0 ? Pixels8{LowHalf(px.r), LowHalf(px.g), LowHalf(px.b)}
                                  : Pixels8{HighHalf(px.r), HighHalf(px.g), HighHalf(px.b)};
      const Hsl8 c = RGB2HSL(p, Half(masks, half));
      _mm512_store_pd(h, c.h);
      _mm512_store_pd(s, c.s);
      _mm512_store_pd(l, c.l);
      for (int j = 0; j < 8 && 8 * half + j < n; ++j) out[i + 8 * half + j] = THSL{h[j], s[j], l[j]};
    }
  }
}

void FromHslAvx512(const THSL* hsl, int count, TRGB* out) {
  alignas(64) double h[8], s[8], l[8];
  const hsl_avx512::detail::Limits limits;
  for (int i = 0; i < count; i += 8) {
    const int n = std::min(8, count - i);
    for (int j = 0; j < 8; ++j) {
      const THSL c = j < n ? hsl[i + j] : THSL{};
      h[j] = c.h, s[j] = c.s, l[j] = c.l;
    }
    const hsl_avx512::Bytes8 b =
        hsl_avx512::HSL2RGB(_mm512_load_pd(h), _mm512_load_pd(s), _mm512_load_pd(l), limits);
    hsl_avx512::StoreRaw8(reinterpret_cast<uint8_t*>(out + i), n, hsl_avx512::Pack8(b));
  }
}

}  // namespace vantrel::hsl_kernels
