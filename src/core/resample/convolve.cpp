/*
 * Carries out the two separable passes of a resize over 8- and 16-bit planes, using the
 * contributor lists and per-output tables of a Taps. Finish turns the lists into per-output totals
 * and dense, zero-padded weight windows in the 4-tap lane layout the AVX2 rows read, and marks
 * whether those rows may run at all. The 8-bit passes use the AVX2 row only when the caller allows
 * it, the table is vectorOk and the processor supports it; otherwise they fall back to the scalar
 * loops. Every path turns sums into samples through NormalizeSum, so both give the same bytes.
 * Finish must run after the last CloseOutput and before any pass.
 */
#include "core/resample/convolve.h"

#include <algorithm>
#include <cstdlib>

#include "core/util/cpu.h"

namespace vantrel::resample_detail {

// AVX2 passes (convolve_avx2.cpp); see there for what they assume.
void HorizontalRow8x3_AVX2(const uint8_t* row, const TapsView& t, int count, uint8_t* out);
void VerticalRow8_AVX2(const uint8_t* const* rows, const int32_t* pairWeights, int pairs,
                       int shift14, float reciprocal, int bytes, uint8_t* out);

void Taps::Finish() {
  const int n = Count();
  // Every per-output array is reset to n entries, so Finish can run again, as Rebase does, without
  // keeping stale windows.
  total.assign(static_cast<size_t>(n), 0);
  reciprocal.assign(static_cast<size_t>(n), 0.f);
  lo.assign(static_cast<size_t>(n), 0);
  wstart.assign(static_cast<size_t>(n), 0);
  groups.assign(static_cast<size_t>(n), 0);
  vectorSafe.assign(static_cast<size_t>(n), 0);
  packed.clear();
  vectorOk = true;
  maxWindow = 0;
  std::vector<int32_t> dense;
  for (int k = 0; k < n; ++k) {
    const size_t s = static_cast<size_t>(k);
    int32_t sum = 0;
    // Starting at sourceSize and -1 means an empty list leaves mx below 0, which the window step
    // below relies on.
    int mn = sourceSize, mx = -1;
    for (int32_t e = start[s]; e < start[s + 1]; ++e) {
      sum += weight[static_cast<size_t>(e)];
      mn = std::min(mn, index[static_cast<size_t>(e)]);
      mx = std::max(mx, index[static_cast<size_t>(e)]);
    }
    if (mode == Normalize::Divide) {
      // A zero total becomes 256, so the division never divides by zero; the reciprocal is kept
      // for the vector division.
      total[s] = sum == 0 ? 256 : sum;
      reciprocal[s] = 1.0f / static_cast<float>(total[s]);
      // The vector division (float reciprocal, see convolve_avx2.cpp) is exact for these.
      if (std::abs(total[s]) > 4096) vectorOk = false;
    }
    // An empty list gets a one-pixel window at 0 holding a zero weight, so len is 1 and the output
    // is 0.
    if (mx < 0) mn = mx = 0;  // no contributor: an all-zero window
    const int len = mx - mn + 1;
    maxWindow = std::max(maxWindow, len);
    // Repeated indices are merged here: indices 5, 5, 6 with weights 10, 20, 30 give mn = 5 and
    // dense = {30, 30}.
    dense.assign(static_cast<size_t>(len), 0);
    for (int32_t e = start[s]; e < start[s + 1]; ++e)
      dense[static_cast<size_t>(index[static_cast<size_t>(e)] - mn)] += weight[static_cast<size_t>(e)];
    // Windows are padded to whole groups of four: len = 5 gives g = 2, with three zero weights at
    // the end.
    const int g = (len + 3) / 4;
    lo[s] = mn;
    groups[s] = g;
    wstart[s] = static_cast<int32_t>(packed.size());
    for (int gi = 0; gi < g; ++gi) {
      int16_t w[4] = {};
      for (int q = 0; q < 4; ++q) {
        const int i = gi * 4 + q;
        const int32_t v = i < len ? dense[static_cast<size_t>(i)] : 0;
        // A merged weight that does not fit in int16 turns off the vector path for the whole
        // table, not just for this output.
        if (v < -32768 || v > 32767) vectorOk = false;
        w[q] = static_cast<int16_t>(v);
      }
      // Each group becomes 16 int16 lanes: w0 and w1 repeated for three pixel channels, then w2
      // and w3, each half ending in two zero lanes.
      const int16_t lane[16] = {w[0], w[1], w[0], w[1], w[0], w[1], 0, 0,
                                w[2], w[3], w[2], w[3], w[2], w[3], 0, 0};
      packed.insert(packed.end(), lane, lane + 16);
    }
    // The last group's 16-byte load starts at pixel lo + 4 (g - 1).
    vectorSafe[s] = 3 * (static_cast<int64_t>(mn) + 4 * (g - 1)) + 16 <= 3 * int64_t{sourceSize};
  }
}

// After shifting every index, the windows depend on the new indices and size, so Finish rebuilds
// them.
void Taps::Rebase(int offset, int size) {
  for (int32_t& i : index) i -= offset;
  sourceSize = size;
  Finish();
}

std::pair<int, int> Taps::SourceRange() const {
  // With no contributors at all, the range is reported as {0, 0}.
  if (index.empty()) return {0, 0};
  const auto [mn, mx] = std::minmax_element(index.begin(), index.end());
  return {*mn, *mx};
}

namespace {

template <typename T, int C>
void HorizontalRows(const Plane<T>& src, const Plane<T>& work, const Taps& t, int rowBegin,
                    int rowEnd, int maxValue) {
  const int n = t.Count();
  for (int y = rowBegin; y < rowEnd; ++y) {
    const T* p = src.Row(y);
    T* out = work.Row(y);
    for (int k = 0; k < n; ++k) {
      int32_t sum[C] = {};
      for (int32_t e = t.start[static_cast<size_t>(k)]; e < t.start[static_cast<size_t>(k) + 1]; ++e) {
        const T* px = p + static_cast<size_t>(t.index[static_cast<size_t>(e)]) * C;
        const int32_t w = t.weight[static_cast<size_t>(e)];
        for (int c = 0; c < C; ++c) sum[c] += w * px[c];
      }
      for (int c = 0; c < C; ++c) out[k * C + c] = static_cast<T>(NormalizeSum(sum[c], t, k, maxValue));
    }
  }
}

template <typename T>
void VerticalRows(const Plane<T>& work, const Plane<T>& dst, const Taps& t, int rowBegin,
                  int rowEnd, int maxValue, std::vector<int32_t>& acc) {
  const size_t values = static_cast<size_t>(dst.width) * static_cast<size_t>(dst.channels);
  acc.resize(values);
  for (int y = rowBegin; y < rowEnd; ++y) {
    // The accumulator is shared by every row, so it is cleared again for each one.
    std::fill(acc.begin(), acc.end(), 0);
    for (int32_t e = t.start[static_cast<size_t>(y)]; e < t.start[static_cast<size_t>(y) + 1]; ++e) {
      const T* r = work.Row(t.index[static_cast<size_t>(e)]);
      const int32_t w = t.weight[static_cast<size_t>(e)];
      for (size_t i = 0; i < values; ++i) acc[i] += w * r[i];
    }
    T* out = dst.Row(y);
    for (size_t i = 0; i < values; ++i) out[i] = static_cast<T>(NormalizeSum(acc[i], t, y, maxValue));
  }
}

TapsView ViewOf(const Taps& t) {
  return {t.lo.data(), t.wstart.data(), t.groups.data(), t.packed.data(), t.reciprocal.data(),
          t.vectorSafe.data(), t.mode == Normalize::Shift14 ? 1 : 0};
}

}  // namespace

void HorizontalPass8(const Plane<uint8_t>& src, const Plane<uint8_t>& work, const Taps& t,
                     int rowBegin, int rowEnd, bool allowVector) {
  // The one place this pass picks its vector row (the reference is the plain loop below).
  const auto vectorRow = PickKernel(nullptr, HorizontalRow8x3_AVX2);
  // Only 3-channel rows have a vector horizontal kernel; 1- and 4-channel planes always take the
  // scalar loops below.
  if (src.channels == 3 && allowVector && t.vectorOk && vectorRow) {
    const TapsView view = ViewOf(t);
    const int n = t.Count();
    for (int y = rowBegin; y < rowEnd; ++y) {
      const uint8_t* p = src.Row(y);
      uint8_t* out = work.Row(y);
      // The vector code stores four bytes per pixel, so the row's last pixel and any pixel whose
      // window would read past the row are done here, with the same arithmetic.
      vectorRow(p, view, n - 1, out);
      for (int k = 0; k < n; ++k) {
        if (k < n - 1 && t.vectorSafe[static_cast<size_t>(k)]) continue;
        int32_t sum[3] = {};
        for (int32_t e = t.start[static_cast<size_t>(k)]; e < t.start[static_cast<size_t>(k) + 1]; ++e) {
          const uint8_t* px = p + static_cast<size_t>(t.index[static_cast<size_t>(e)]) * 3;
          const int32_t w = t.weight[static_cast<size_t>(e)];
          for (int c = 0; c < 3; ++c) sum[c] += w * px[c];
        }
        for (int c = 0; c < 3; ++c) out[k * 3 + c] = static_cast<uint8_t>(NormalizeSum(sum[c], t, k, 255));
      }
    }
    return;
  }
  switch (src.channels) {
    case 1: HorizontalRows<uint8_t, 1>(src, work, t, rowBegin, rowEnd, 255); break;
    case 3: HorizontalRows<uint8_t, 3>(src, work, t, rowBegin, rowEnd, 255); break;
    default: HorizontalRows<uint8_t, 4>(src, work, t, rowBegin, rowEnd, 255); break;
  }
}

void VerticalPass8(const Plane<uint8_t>& work, const Plane<uint8_t>& dst, const Taps& t,
                   int rowBegin, int rowEnd, bool allowVector) {
  // The one place this pass picks its vector row (the reference is the plain loop below).
  const auto vectorRow = PickKernel(nullptr, VerticalRow8_AVX2);
  if (allowVector && t.vectorOk && vectorRow) {
    const int bytes = dst.width * dst.channels;
    std::vector<const uint8_t*> rows;
    std::vector<int32_t> pairs;
    for (int y = rowBegin; y < rowEnd; ++y) {
      rows.clear();
      pairs.clear();
      const int32_t b = t.start[static_cast<size_t>(y)], e = t.start[static_cast<size_t>(y) + 1];
      // Contributors are taken two at a time; with an odd count, the last pair repeats row i with
      // weight 0, so both row pointers stay valid.
      for (int32_t i = b; i < e; i += 2) {
        const int32_t w0 = t.weight[static_cast<size_t>(i)];
        const int32_t w1 = i + 1 < e ? t.weight[static_cast<size_t>(i) + 1] : 0;
        rows.push_back(work.Row(t.index[static_cast<size_t>(i)]));
        rows.push_back(work.Row(t.index[static_cast<size_t>(i + 1 < e ? i + 1 : i)]));
        // w0 goes in the low 16 bits and w1 in the high 16 bits, each cut to 16 bits.
        pairs.push_back(static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(w1)) << 16) |
                                             static_cast<uint16_t>(w0)));
      }
      // The reciprocal of output row y is passed, or 0 when the table holds none.
      vectorRow(rows.data(), pairs.data(), static_cast<int>(pairs.size()),
                        t.mode == Normalize::Shift14 ? 1 : 0, t.reciprocal.empty() ? 0.f : t.reciprocal[static_cast<size_t>(y)],
                        bytes, dst.Row(y));
    }
    return;
  }
  std::vector<int32_t> acc;
  VerticalRows<uint8_t>(work, dst, t, rowBegin, rowEnd, 255, acc);
}

void HorizontalPass16(const Plane<uint16_t>& src, const Plane<uint16_t>& work, const Taps& t,
                      int rowBegin, int rowEnd) {
  // The 16-bit passes have no vector form: 3 channels, or else one.
  if (src.channels == 3) {
    HorizontalRows<uint16_t, 3>(src, work, t, rowBegin, rowEnd, 65535);
  } else {
    HorizontalRows<uint16_t, 1>(src, work, t, rowBegin, rowEnd, 65535);
  }
}

void VerticalPass16(const Plane<uint16_t>& work, const Plane<uint16_t>& dst, const Taps& t,
                    int rowBegin, int rowEnd) {
  std::vector<int32_t> acc;
  VerticalRows<uint16_t>(work, dst, t, rowBegin, rowEnd, 65535, acc);
}

}  // namespace vantrel::resample_detail
