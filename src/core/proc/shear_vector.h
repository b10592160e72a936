#pragma once
// The vector loops of the shear mixes, written once over an ISA traits type V
// (core/image/hsl_avx2.h, hsl_avx512.h: its 16-bit lanes); shear_kernels_avx2.cpp and
// shear_kernels_avx512.cpp each instantiate them.
//
// The weighted sum (f p + (4096 - f) c + 2048) >> 12 equals c + ((f (p - c) + 2048) >> 12) (the
// 4096 c part divides exactly and the shift floors), and with d = 8 (p - c) the bracket is
// exactly vpmulhrsw(d, f) = (d f + 2^14) >> 15, since |d f| < 2^31. So one multiply per 16-bit
// lane gives the scalar reference's bytes.
#include <cstddef>
#include <cstdint>

#include "core/proc/shear_kernels.h"

namespace vantrel::shear_kernels {

template <class V>
inline typename V::W MixWords(typename V::W p, typename V::W c, typename V::W f) {
  return V::AddWords(c, V::MulHighRound(V::Times8(V::SubWords(p, c)), f));
}

// Whole registers of bytes [0, bytes), two at a time, then one; `weights(k)` gives the weights
// of bytes k .. k + V::kWordLanes. Returns where the rest begins.
template <class V, class Weights>
inline size_t MixWholeRegisters(const uint8_t* prev, const uint8_t* cur, uint8_t* out, size_t bytes,
                                Weights weights) {
  constexpr size_t n = V::kWordLanes;
  size_t k = 0;
  for (; k + 2 * n <= bytes; k += 2 * n)
    V::StoreBytes(out + k, MixWords<V>(V::WidenBytes(prev + k), V::WidenBytes(cur + k), weights(k)),
                  MixWords<V>(V::WidenBytes(prev + k + n), V::WidenBytes(cur + k + n), weights(k + n)));
  if (k + n <= bytes) {
    V::StoreBytes(out + k, MixWords<V>(V::WidenBytes(prev + k), V::WidenBytes(cur + k), weights(k)));
    k += n;
  }
  return k;
}

// The rest of a run (fewer bytes than a register): under masks where the instruction set has
// them (`partWeights(mask)`), else by the scalar loop (`scalar()`).
template <class V, class PartWeights, class Scalar>
inline void MixRest(const uint8_t* prev, const uint8_t* cur, uint8_t* out, size_t rest,
                    PartWeights partWeights, Scalar scalar) {
  if (rest == 0) return;
  if constexpr (V::kMaskedTail) {
    const auto m = V::FirstLanes(rest);
    V::StoreBytes(m, out, MixWords<V>(V::WidenBytes(m, prev), V::WidenBytes(m, cur), partWeights(m)));
  } else {
    scalar();
  }
}

template <class V>
void MixVector(const uint8_t* prev, const uint8_t* cur, uint8_t* out, size_t bytes, int f) {
  const typename V::W vf = V::SetWords(f);
  const size_t k = MixWholeRegisters<V>(prev, cur, out, bytes, [vf](size_t) { return vf; });
  MixRest<V>(prev + k, cur + k, out + k, bytes - k, [vf](auto) { return vf; },
             [&] { MixBody(prev + k, cur + k, out + k, bytes - k, f); });
}

template <class V>
void MixEachVector(const uint8_t* prev, const uint8_t* cur, uint8_t* out, size_t bytes,
                   const uint16_t* f, const uint16_t* wf) {
  const size_t k = MixWholeRegisters<V>(prev, cur, out, bytes, [f](size_t at) { return V::LoadWords(f + at); });
  MixRest<V>(prev + k, cur + k, out + k, bytes - k, [f, k](auto m) { return V::LoadWords(m, f + k); },
             [&] { MixEachBody(prev + k, cur + k, out + k, bytes - k, f + k, wf + k); });
}

template <class V>
void MixRunsVector(const uint8_t* prev, const uint8_t* cur, const uint16_t* f, const uint16_t* wf,
                   const Run* runs, size_t count, uint8_t* target, size_t stride, int shift, int rows) {
  MixRunsBody(MixEachVector<V>, prev, cur, f, wf, runs, count, target, stride, shift, rows);
}

template <class V>
Kernels VectorKernels() {
  return {MixVector<V>, MixEachVector<V>, MixRunsVector<V>};
}

}  // namespace vantrel::shear_kernels
