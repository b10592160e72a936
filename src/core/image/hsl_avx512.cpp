// Whole-array entry points of the eight-lane HSL conversion, for the test that compares it with
// the scalar reference on every colour.
#include "core/image/hsl_avx512.h"

#include <algorithm>

#include "core/image/hsl.h"

namespace vantrel::hsl_kernels {

void ToHslAvx512(const TRGB* pixels, int count, THSL* out) {
  alignas(64) double h[8], s[8], l[8];
  for (int i = 0; i < count; i += 8) {
    const int n = std::min(8, count - i);
    const hsl_avx512::Hsl8 c =
        hsl_avx512::RGB2HSL(hsl_avx512::Unpack8(hsl_avx512::LoadRaw8(
            reinterpret_cast<const uint8_t*>(pixels + i), n)));
    _mm512_store_pd(h, c.h);
    _mm512_store_pd(s, c.s);
    _mm512_store_pd(l, c.l);
    for (int j = 0; j < n; ++j) out[i + j] = THSL{h[j], s[j], l[j]};
  }
}

void FromHslAvx512(const THSL* hsl, int count, TRGB* out) {
  alignas(64) double h[8], s[8], l[8];
  for (int i = 0; i < count; i += 8) {
    const int n = std::min(8, count - i);
    for (int j = 0; j < 8; ++j) {
      const THSL c = j < n ? hsl[i + j] : THSL{};
      h[j] = c.h, s[j] = c.s, l[j] = c.l;
    }
    const hsl_avx512::Bytes8 b =
        hsl_avx512::HSL2RGB(_mm512_load_pd(h), _mm512_load_pd(s), _mm512_load_pd(l));
    hsl_avx512::StoreRaw8(reinterpret_cast<uint8_t*>(out + i), n, hsl_avx512::Pack8(b));
  }
}

}  // namespace vantrel::hsl_kernels
