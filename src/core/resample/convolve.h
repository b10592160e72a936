#pragma once
// Separable integer convolution shared by the kernel resampler (filters 1..8) and our scaler
// (filters 14..18). One `Taps` table per axis, built once and only read by the passes:
//  - the contributor lists: per output, source indices (may repeat after mirroring) and weights;
//  - how a sum becomes a sample: Divide (sum / total truncating toward zero, a total of 0 taken
//    as 256, then clamped; the kernel resampler's rule) or Shift14 (weights sum to 2^14,
//    (sum + 2^13) >> 14, then clamped; the scaler's rule);
//  - for the AVX2 passes, the same weights as one dense window per output (repeated indices
//    merged, gaps and padding filled with zero weights). Integer sums over the window equal
//    the sums over the list, so both forms give the same bytes.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/resample/paths.h"

namespace vantrel::resample_detail {

enum class Normalize { Divide, Shift14 };

struct Taps {
  Normalize mode = Normalize::Divide;
  int sourceSize = 0;
  std::vector<int32_t> start;  // output k uses entries start[k] .. start[k+1]-1
  std::vector<int32_t> index;
  std::vector<int32_t> weight;
  std::vector<int32_t> total;  // Divide: the list's weight total (0 already replaced by 256)

  // Dense windows for the vector passes (filled by BuildWindows).
  bool vectorOk = false;
  std::vector<int32_t> lo;       // first source index of the window
  std::vector<int32_t> wstart;   // offset of the window's weights in `packed`, per output
  std::vector<int32_t> groups;   // number of 4-tap groups
  std::vector<int16_t> packed;   // per 4-tap group: w0 w1 w0 w1 w0 w1 0 0 w2 w3 w2 w3 w2 w3 0 0
  std::vector<float> reciprocal;  // Divide: 1 / total
  int maxWindow = 0;            // pixels

  std::vector<uint8_t> vectorSafe;  // the window's 16-byte loads stay inside a 3-channel row

  Taps() { start.push_back(0); }
  int Count() const { return static_cast<int>(start.size()) - 1; }
  void Add(int source, int w) {  // appends a contributor to the output being built
    index.push_back(source);
    weight.push_back(w);
  }
  void CloseOutput() { start.push_back(static_cast<int32_t>(index.size())); }
  void Finish();  // totals (Divide) and dense windows
  // Re-expresses the lists for a source that starts `offset` pixels later and holds `size`.
  void Rebase(int offset, int size);
  // Smallest and largest source index any list reads.
  std::pair<int, int> SourceRange() const;
};

// Raw view of a Taps for the vector code (which must not instantiate shared inline functions).
struct TapsView {
  const int32_t* lo;
  const int32_t* wstart;
  const int32_t* groups;
  const int16_t* packed;
  const float* reciprocal;
  const uint8_t* vectorSafe;
  int shift14;
};

// Sample conversion rules, shared by the scalar and vector code.
inline int NormalizeSum(int32_t sum, const Taps& t, int k, int maxValue) {
  int v;
  if (t.mode == Normalize::Divide) {
    v = sum / t.total[static_cast<size_t>(k)];
  } else {
    v = (sum + 8192) >> 14;
  }
  return v < 0 ? 0 : (v > maxValue ? maxValue : v);
}

// The kernel resampler's contributor lists of one axis (kernel.cpp).
// Outputs first .. first + count - 1 of a full target of targetSize.
Taps KernelTaps(int sourceSize, int targetSize, TResampleFilter filter, int first, int count);
// Our scaler's weights of one axis (scaler.cpp).
Taps ScalerTaps(int sourceSize, int targetSize, ScalerMode mode, int first, int count);

// A view of rows [row, row + rows) and columns [column, column + columns) of a plane.
template <typename T>
Plane<T> SubPlane(const Plane<T>& p, int column, int columns, int row, int rows) {
  Plane<T> s = p;
  s.data = p.Row(row) + static_cast<size_t>(column) * static_cast<size_t>(p.channels);
  s.width = columns;
  s.height = rows;
  return s;
}

// Scalar reference passes for planes of 1..4 channels. The horizontal pass reads source rows
// [rowBegin, rowEnd) and writes the same rows of `work` (width = outputs); the vertical pass
// writes target rows [rowBegin, rowEnd) from `work`.
void HorizontalPass8(const Plane<uint8_t>& src, const Plane<uint8_t>& work, const Taps& taps,
                     int rowBegin, int rowEnd, bool allowVector);
void VerticalPass8(const Plane<uint8_t>& work, const Plane<uint8_t>& dst, const Taps& taps,
                   int rowBegin, int rowEnd, bool allowVector);
void HorizontalPass16(const Plane<uint16_t>& src, const Plane<uint16_t>& work, const Taps& taps,
                      int rowBegin, int rowEnd);
void VerticalPass16(const Plane<uint16_t>& work, const Plane<uint16_t>& dst, const Taps& taps,
                    int rowBegin, int rowEnd);

}  // namespace vantrel::resample_detail
