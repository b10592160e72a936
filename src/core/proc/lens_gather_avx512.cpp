// The gather of the lens correction with AVX-512, sixteen pixels at a time (masked loads of
// runs of neighbouring sources, or one masked 32-bit gather and one byte permutation to 48
// bytes). AVX-512 only: with AVX2 the symmetric remap gathers pixel by pixel (GatherPixel).
#include <immintrin.h>

#include "core/proc/lens_kernels.h"

namespace vantrel::lens_kernels {

namespace {

// Sixteen pixels whose offsets are (sx * mx, sy * my): gathered into `out` (64 bytes written,
// the first 48 are the pixels).
inline void Gather16(const GatherSource& s, __m512i mx, __m512i my, bool left, int32_t sy,
                     uint8_t* out) {
  const __m512i cx = _mm512_set1_epi32(s.cx), cy = _mm512_set1_epi32(s.cy);
  const __m512i xs = left ? _mm512_sub_epi32(cx, mx) : _mm512_add_epi32(cx, mx);
  const __m512i ys = sy < 0 ? _mm512_sub_epi32(cy, my) : _mm512_add_epi32(cy, my);
  const __mmask16 inside = _mm512_cmplt_epu32_mask(xs, _mm512_set1_epi32(s.width)) &
                           _mm512_cmplt_epu32_mask(ys, _mm512_set1_epi32(s.height));
  // Offsets of outside lanes may wrap; they are masked off.
  const __m512i at = _mm512_add_epi32(_mm512_mullo_epi32(ys, _mm512_set1_epi32(static_cast<int>(s.stride))),
                                      _mm512_mullo_epi32(xs, _mm512_set1_epi32(3)));
  // A gather is slow (microcoded on some CPUs). In all but the strongest corrections the
  // sixteen targets take a few runs of neighbouring sources (the offsets step by one pixel for a
  // while, then skip or repeat one), and each run is one masked load of exactly its bytes, put in
  // place by loading from the run's first source address less its position in the group.
  // Lane i continues lane i - 1 when both are inside and its byte offset is 3 further on.
  const __m512i before = _mm512_alignr_epi32(at, _mm512_setzero_si512(), 15);  // lane i: at[i-1]
  const __mmask16 continues = _mm512_cmpeq_epi32_mask(at, _mm512_add_epi32(before, _mm512_set1_epi32(3))) &
                              inside & static_cast<__mmask16>(inside << 1);
  const uint32_t starts = inside & static_cast<__mmask16>(~continues);
  if (inside & 1) {
    // The next rows of this half of the picture read a few source rows further out, in an
    // order the hardware prefetcher does not foresee: ask for those bytes now (a hint, which
    // never faults). Measured: the lens step takes a third less time with it.
    const uintptr_t ahead = reinterpret_cast<uintptr_t>(s.base) +
                            static_cast<uint32_t>(_mm512_cvtsi512_si32(at)) +
                            static_cast<uintptr_t>(static_cast<intptr_t>(sy) * 4 * static_cast<intptr_t>(s.stride));
    _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(ahead + 47), _MM_HINT_T0);
  }
  constexpr int kMostRuns = 5;  // beyond this the gather is cheaper
  if (__builtin_popcount(starts) <= kMostRuns) {
    alignas(64) uint32_t offsets[16];
    _mm512_store_si512(offsets, at);
    __m512i v = _mm512_setzero_si512();
    const uint32_t ends = starts | static_cast<uint32_t>(static_cast<__mmask16>(~inside)) | 0x10000u;
    for (uint32_t rest = starts; rest != 0; rest &= rest - 1) {
      const int first = static_cast<int>(__builtin_ctz(rest));
      const int stop = static_cast<int>(__builtin_ctz(ends & (~uint32_t{0} << (first + 1))));
      const __mmask64 bytes = ((uint64_t{1} << (3 * stop)) - 1) & ~((uint64_t{1} << (3 * first)) - 1);
      // Only the run's own bytes are read; the address of the group's byte 0 is just arithmetic.
      const uintptr_t from = reinterpret_cast<uintptr_t>(s.base) + offsets[first] - 3u * static_cast<uint32_t>(first);
      v = _mm512_or_si512(v, _mm512_maskz_loadu_epi8(bytes, reinterpret_cast<const void*>(from)));
    }
    _mm512_storeu_si512(out, v);
    return;
  }
  const __mmask16 safe = _mm512_cmple_epu32_mask(at, _mm512_set1_epi32(static_cast<int>(s.lastSafe)));
  const __m512i v = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), inside & safe, at, s.base, 1);
  const __m512i pack = _mm512_set_epi8(
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      62, 61, 60, 58, 57, 56, 54, 53, 52, 50, 49, 48, 46, 45, 44, 42,
      41, 40, 38, 37, 36, 34, 33, 32, 30, 29, 28, 26, 25, 24, 22, 21,
      20, 18, 17, 16, 14, 13, 12, 10, 9, 8, 6, 5, 4, 2, 1, 0);
  _mm512_storeu_si512(out, _mm512_permutexvar_epi8(pack, v));
  if (const __mmask16 rest = inside & static_cast<__mmask16>(~safe)) {
    // The last pixel of a buffer without row padding: a 3-byte load into the zeros the masked
    // gather left in its place.
    alignas(64) int32_t ox[16], oy[16];
    _mm512_store_si512(ox, xs);
    _mm512_store_si512(oy, ys);
    for (int lane = 0; lane < 16; ++lane)
      if (rest >> lane & 1)
        std::memcpy(out + lane * 3, s.base + static_cast<size_t>(oy[lane]) * s.stride +
                                         static_cast<size_t>(ox[lane]) * 3, 3);
  }
}

void Gather(const GatherSource& s, const int32_t* magX, const int32_t* magY, int32_t sy,
            uint8_t* row) {
  const int w = s.width, cx = s.cx;
  const __m512i reverse = _mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  // Left half, x = 0 .. cx - 1 with |dx| = cx - x: the magnitudes read backwards.
  int x = 0;
  for (; x + 16 <= cx; x += 16) {
    const int a = cx - x - 15;  // |dx| of pixel x + 15
    const __m512i mx = _mm512_permutexvar_epi32(reverse, _mm512_loadu_si512(magX + a));
    const __m512i my = _mm512_permutexvar_epi32(reverse, _mm512_loadu_si512(magY + a));
    Gather16(s, mx, my, true, sy, row + static_cast<size_t>(x) * 3);
  }
  for (; x < cx; ++x)
    GatherPixel(s, -magX[cx - x], sy * magY[cx - x], row + static_cast<size_t>(x) * 3);
  // Right half, x = cx .. w - 1 with |dx| = x - cx.
  for (; x + 16 <= w; x += 16) {
    const __m512i mx = _mm512_loadu_si512(magX + (x - cx));
    const __m512i my = _mm512_loadu_si512(magY + (x - cx));
    Gather16(s, mx, my, false, sy, row + static_cast<size_t>(x) * 3);
  }
  for (; x < w; ++x) GatherPixel(s, magX[x - cx], sy * magY[x - cx], row + static_cast<size_t>(x) * 3);
}

}  // namespace

GatherFn Avx512Gather() { return Gather; }

}  // namespace vantrel::lens_kernels
