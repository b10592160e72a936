#pragma once
// The inner loops of the shear rotation: out = (f * prev + (4096 - f) * cur + 2048) >> 12 per
// byte, with 0 <= f < 4096. Integer arithmetic: the vector builds (shear_vector.h, instantiated
// by shear_kernels_avx2.cpp and shear_kernels_avx512.cpp) compute the same bytes another exact
// way; shear_rotate.cpp picks one set once per call and the scalar loops below are the reference.
#include <cstddef>
#include <cstdint>

namespace vantrel::shear_kernels {

// A run of columns of the column pass that share one target shift n: bytes [from, from + bytes)
// of a row, with their weights at f[weights ...].
struct Run {
  uint32_t from, weights, bytes;
  int32_t n;
};

struct Kernels {
  // One weight for the whole run of bytes (the row passes).
  void (*mix)(const uint8_t* prev, const uint8_t* cur, uint8_t* out, size_t bytes, int f);
  // A weight per byte (the column pass); wf[k] = 4096 - f[k].
  void (*mixEach)(const uint8_t* prev, const uint8_t* cur, uint8_t* out, size_t bytes,
                  const uint16_t* f, const uint16_t* wf);
  // mixEach over every run whose target row n + shift lies in [0, rows), into that row of
  // `target` (rows `stride` bytes apart). One call per source row instead of one per run.
  void (*mixRuns)(const uint8_t* prev, const uint8_t* cur, const uint16_t* f, const uint16_t* wf,
                  const Run* runs, size_t count, uint8_t* target, size_t stride, int shift,
                  int rows);
};

Kernels ScalarKernels();
Kernels Avx2Kernels();
Kernels Avx512Kernels();

// The loop bodies, compiled once per instruction set (static: each file keeps its own copy).
static inline void MixBody(const uint8_t* __restrict prev, const uint8_t* __restrict cur,
                    uint8_t* __restrict out, size_t bytes, int f) {
  const uint32_t a = static_cast<uint32_t>(f), b = static_cast<uint32_t>(4096 - f);
  for (size_t k = 0; k < bytes; ++k) out[k] = static_cast<uint8_t>((a * prev[k] + b * cur[k] + 2048) >> 12);
}

static inline void MixEachBody(const uint8_t* __restrict prev, const uint8_t* __restrict cur,
                        uint8_t* __restrict out, size_t bytes, const uint16_t* __restrict f,
                        const uint16_t* __restrict wf) {
  for (size_t k = 0; k < bytes; ++k)
    out[k] = static_cast<uint8_t>((uint32_t{f[k]} * prev[k] + uint32_t{wf[k]} * cur[k] + 2048) >> 12);
}

template <typename MixEachFn>
static inline void MixRunsBody(MixEachFn mixEach, const uint8_t* prev, const uint8_t* cur,
                               const uint16_t* f, const uint16_t* wf, const Run* runs,
                               size_t count, uint8_t* target, size_t stride, int shift, int rows) {
  for (size_t r = 0; r < count; ++r) {
    const int t = runs[r].n + shift;
    if (t < 0 || t >= rows) continue;
    const size_t from = runs[r].from;
    mixEach(prev + from, cur + from, target + static_cast<size_t>(t) * stride + from, runs[r].bytes,
            f + runs[r].weights, wf + runs[r].weights);
  }
}

}  // namespace vantrel::shear_kernels
