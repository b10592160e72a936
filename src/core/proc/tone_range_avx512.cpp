// AVX-512 kernel of the tone-range adjustment: eight pixels per step through the HSL round trip
// of core/image/hsl_avx512.h, the lightness table read with a gather.
#include <algorithm>

#include "core/image/hsl_avx512.h"
#include "core/proc/tone_range_kernels.h"

namespace vantrel::tone_kernels {

namespace {

// One pass over two groups of eight pixels side by side: the passes of one group depend on each
// other (each starts from the bytes the previous one left), so two independent groups give the
// processor work to overlap. Each lane's operations are those of the scalar kernel.
inline void Pass(const hsl_avx512::Pixels8& px, const double* table, hsl_avx512::Bytes8& out) {
  using namespace hsl_avx512;
  const Hsl8 c = RGB2HSL(px);
  // Trunc(L * 100); black lanes past the row's end read entry 0.
  const __m256i index = _mm512_cvttpd_epi32(_mm512_mul_pd(c.l, _mm512_set1_pd(100.0)));
  out = HSL2RGB(c.h, c.s, _mm512_i32gather_pd(index, table, 8));
}

}  // namespace

void RowAvx512(TRGB* row, int width, const ToneRangeJob& job) {
  using namespace hsl_avx512;
  if (job.count == 0) return;
  auto* p = reinterpret_cast<uint8_t*>(row);
  int x = 0;
  for (; x + 16 <= width; x += 16, p += 48) {
    Pixels8 a = Unpack8(LoadRaw8(p, 8)), b = Unpack8(LoadRaw8(p + 24, 8));
    Bytes8 oa{}, ob{};
    for (int i = 0; i < job.count; ++i) {
      if (i > 0) a = FromBytes(oa), b = FromBytes(ob);
      Pass(a, job.tables[i], oa);
      Pass(b, job.tables[i], ob);
    }
    StoreRaw8(p, 8, Pack8(oa));
    StoreRaw8(p + 24, 8, Pack8(ob));
  }
  for (; x < width; x += 8, p += 24) {
    const int n = std::min(8, width - x);
    Pixels8 px = Unpack8(LoadRaw8(p, n));
    Bytes8 out{};
    for (int i = 0; i < job.count; ++i) {
      if (i > 0) px = FromBytes(out);
      Pass(px, job.tables[i], out);
    }
    StoreRaw8(p, n, Pack8(out));
  }
}

}  // namespace vantrel::tone_kernels
