// Fast linear (rfFastLinear): built for the effect engine's preview reduction and for drawing.
// Horizontal pass: integer box means when shrinking (neighbouring boxes share their end pixel),
// linear interpolation when enlarging. Vertical pass: the same over the rows of the horizontal
// result. Values between the passes are 32-bit integers (enlarging can overshoot 0..255 when the
// fraction is negative; the vertical pass clamps).
//
// The horizontal result of a source row is computed when the vertical pass first needs it and
// kept while the next target row may use it again, instead of a full Dw x Sh buffer: each
// value is computed by the same arithmetic either way, so the result is the same, and the
// preview reduction of a 24 MP photo touches its pixels once. Target rows are independent, so
// they are split over the worker pool.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/resample/paths.h"
#include "core/util/cpu.h"
#include "core/util/parallel.h"
#include "core/util/rounding.h"

namespace vantrel::resample_detail {

int BoxMeans8x3_AVX2(const uint8_t* row, size_t rowBytes, const int* x0, const int* len,
                     const uint32_t* m32, int n, int32_t* out);
void AddRow32_AVX2(int32_t* acc, const int32_t* row, size_t n);
void MeanToBytes_AVX2(const int32_t* acc, uint32_t m32, size_t n, uint8_t* out);

namespace {

// Boxes longer than this are left to the scalar code: the vector division needs
// sum * length < 2^32 with sums of at most 255 per item.
constexpr int kMaxVectorBox = 4000;

uint32_t Magic32(int count) {  // floor(2^32 / count) + 1, for count >= 2
  return static_cast<uint32_t>((uint64_t{1} << 32) / static_cast<uint64_t>(count) + 1);
}

// floor(s / c) for 0 <= s < limit through one multiplication (exact because s * c < 2^40),
// plain division otherwise.
struct Divider {
  int64_t c = 1;
  uint64_t m = 0;
  int64_t limit = 0;
  explicit Divider(int64_t count = 1) : c(count) {
    m = (uint64_t{1} << 40) / static_cast<uint64_t>(count) + 1;
    limit = static_cast<int64_t>((uint64_t{1} << 40) / static_cast<uint64_t>(count));
  }
  int64_t operator()(int64_t s) const {
    if (s >= 0 && s < limit) return static_cast<int64_t>((static_cast<uint64_t>(s) * m) >> 40);
    return s / c;  // truncates toward zero, like the integer mean of the definition
  }
};

// The vector kernels of the 8-bit shrinking case; null where the scalar loops run.
struct VectorKernels {
  int (*boxMeans)(const uint8_t* row, size_t rowBytes, const int* x0, const int* len,
                  const uint32_t* m32, int n, int32_t* out);
  void (*addRow)(int32_t* acc, const int32_t* row, size_t n);
  void (*meanToBytes)(const int32_t* acc, uint32_t m32, size_t n, uint8_t* out);
};
constexpr VectorKernels kAvx2Kernels{BoxMeans8x3_AVX2, AddRow32_AVX2, MeanToBytes_AVX2};

struct Columns {
  bool enlarge = false;
  const VectorKernels* vector = nullptr;  // the box means apply
  std::vector<int> x0, x1, x0b;  // x0b: the right neighbour when enlarging
  std::vector<int> len;
  std::vector<uint32_t> m32;
  std::vector<double> frac;
  std::vector<Divider> div;
};

Columns BuildColumns(int sw, int dw, int first, int count, const VectorKernels* vector) {
  Columns c;
  const double gx = static_cast<double>(dw) / sw;
  c.enlarge = gx > 1;
  c.x0.resize(static_cast<size_t>(count));
  c.x1.resize(static_cast<size_t>(count));
  c.x0b.resize(static_cast<size_t>(count));
  c.frac.resize(static_cast<size_t>(count));
  c.div.resize(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    const int i = first + k;
    const size_t s = static_cast<size_t>(k);
    const double pos = i / gx;
    c.x0[s] = std::min(Round(pos), sw - 1);
    c.frac[s] = pos - c.x0[s];
    c.x1[s] = std::clamp(Round(std::min(i + 1, dw - 1) / gx + 1e-10), c.x0[s], sw - 1);
    c.x0b[s] = std::min(c.x0[s] + 1, sw - 1);
    c.div[s] = Divider(c.x1[s] - c.x0[s] + 1);
  }
  c.len.resize(static_cast<size_t>(count));
  c.m32.resize(static_cast<size_t>(count));
  c.vector = c.enlarge ? nullptr : vector;
  for (size_t s = 0; s < c.len.size(); ++s) {
    c.len[s] = c.x1[s] - c.x0[s] + 1;
    c.m32[s] = c.len[s] > 1 ? Magic32(c.len[s]) : 0;
    if (c.len[s] > kMaxVectorBox) c.vector = nullptr;
  }
  return c;
}

template <typename T, int C>
void HorizontalRow(const T* p, const Columns& cols, int32_t* out) {
  const size_t n = cols.x0.size();
  if (cols.enlarge) {
    for (size_t k = 0; k < n; ++k) {
      const T* a = p + static_cast<size_t>(cols.x0[k]) * C;
      const T* b = p + static_cast<size_t>(cols.x0b[k]) * C;
      for (int ch = 0; ch < C; ++ch)
        out[k * C + ch] = Round(a[ch] + (static_cast<double>(b[ch]) - a[ch]) * cols.frac[k]);
    }
    return;
  }
  for (size_t k = 0; k < n; ++k) {
    const T* a = p + static_cast<size_t>(cols.x0[k]) * C;
    const int len = cols.x1[k] - cols.x0[k] + 1;
    int64_t s[C] = {};
    for (int j = 0; j < len; ++j)
      for (int ch = 0; ch < C; ++ch) s[ch] += a[j * C + ch];
    for (int ch = 0; ch < C; ++ch) out[k * C + ch] = static_cast<int32_t>(cols.div[k](s[ch]));
  }
}

// 8-bit shrinking, the preview's case: 32-bit sums are enough (a box is at most one row).
template <int C>
void HorizontalRowShrink8(const uint8_t* p, size_t rowBytes, const Columns& cols, int32_t* out) {
  const size_t n = cols.x0.size();
  size_t k = 0;
  if constexpr (C == 3) {
    if (cols.vector)
      k = static_cast<size_t>(cols.vector->boxMeans(p, rowBytes, cols.x0.data(), cols.len.data(),
                                               cols.m32.data(), static_cast<int>(n), out));
  }
  (void)rowBytes;
  for (; k < n; ++k) {
    const uint8_t* a = p + static_cast<size_t>(cols.x0[k]) * C;
    const int len = cols.x1[k] - cols.x0[k] + 1;
    uint32_t s[C] = {};
    for (int j = 0; j < len; ++j)
      for (int ch = 0; ch < C; ++ch) s[ch] += a[j * C + ch];
    const Divider& d = cols.div[k];
    for (int ch = 0; ch < C; ++ch)
      out[k * C + ch] = static_cast<int32_t>(d(s[ch]));
  }
}

template <typename T, int C>
class RowSource {
 public:
  RowSource(const Plane<T>& src, const Columns& cols)
      : src_(src), cols_(cols), width_(cols.x0.size() * C) {
    for (auto& r : rows_) r.data.resize(width_ + 1);  // the vector box means write one spare
  }
  const int32_t* Get(int y) {
    for (auto& r : rows_)
      if (r.y == y) {
        r.used = ++clock_;
        return r.data.data();
      }
    Row& r = rows_[0].used <= rows_[1].used ? rows_[0] : rows_[1];
    r.y = y;
    r.used = ++clock_;
    if constexpr (sizeof(T) == 1) {
      if (!cols_.enlarge) {
        HorizontalRowShrink8<C>(src_.Row(y), static_cast<size_t>(src_.width) * C, cols_,
                                r.data.data());
        return r.data.data();
      }
    }
    HorizontalRow<T, C>(src_.Row(y), cols_, r.data.data());
    return r.data.data();
  }
  size_t Width() const { return width_; }

 private:
  struct Row {
    int y = -1;
    uint64_t used = 0;
    std::vector<int32_t> data;
  };
  const Plane<T>& src_;
  const Columns& cols_;
  size_t width_;
  Row rows_[2];
  uint64_t clock_ = 0;
};

template <typename T, int C>
void Run(const Plane<T>& src, const Plane<T>& dst, int fullW, int fullH, int originX,
         int originY) {
  constexpr int kMax = sizeof(T) == 1 ? 255 : 65535;
  // The one place this step picks its vector kernels.
  const VectorKernels* vector = PickKernel<const VectorKernels*>(nullptr, &kAvx2Kernels);
  const Columns cols = BuildColumns(src.width, fullW, originX, dst.width, vector);
  const int sh = src.height;
  const double gy = static_cast<double>(fullH) / sh;
  ParallelFor(dst.height, 0, 16, [&](int begin, int end, int) {
    RowSource<T, C> rows(src, cols);
    const size_t w = rows.Width();
    std::vector<int64_t> acc(w);
    std::vector<int32_t> acc32;
    // 8-bit box means of box means: 32-bit sums and the vector division suffice.
    const VectorKernels* vectorRows = sizeof(T) == 1 && !cols.enlarge ? vector : nullptr;
    if (vectorRows) acc32.resize(w);
    for (int yy = begin; yy < end; ++yy) {
      const int y = originY + yy;
      T* out = dst.Row(yy);
      if (gy > 1) {
        const int v = std::min(Trunc(y / gy), sh - 1);
        const double t = y / gy - v;
        const int32_t* a = rows.Get(v);
        const int32_t* b = rows.Get(std::min(v + 1, sh - 1));
        for (size_t k = 0; k < w; ++k)
          out[k] = static_cast<T>(
              Clamp(Round(a[k] + (static_cast<double>(b[k]) - a[k]) * t), 0, kMax));
        continue;
      }
      const int r0 = std::min(Round(y / gy), sh - 1);
      const int r1 = std::clamp(Round(std::min(y + 1, fullH - 1) / gy), r0, sh - 1);
      const Divider div(r1 - r0 + 1);
      if (r0 == r1) {
        const int32_t* a = rows.Get(r0);
        for (size_t k = 0; k < w; ++k) out[k] = static_cast<T>(Clamp(a[k], 0, kMax));
        continue;
      }
      if (vectorRows && r1 - r0 + 1 <= kMaxVectorBox) {
        std::fill(acc32.begin(), acc32.end(), 0);
        for (int r = r0; r <= r1; ++r) vectorRows->addRow(acc32.data(), rows.Get(r), w);
        vectorRows->meanToBytes(acc32.data(), Magic32(r1 - r0 + 1), w, reinterpret_cast<uint8_t*>(out));
        continue;
      }
      std::fill(acc.begin(), acc.end(), 0);
      for (int r = r0; r <= r1; ++r) {
        const int32_t* a = rows.Get(r);
        for (size_t k = 0; k < w; ++k) acc[k] += a[k];
      }
      for (size_t k = 0; k < w; ++k)
        out[k] = static_cast<T>(Clamp<int64_t>(div(acc[k]), 0, kMax));
    }
  });
}

}  // namespace

void FastLinearPlane8(const Plane<uint8_t>& src, const Plane<uint8_t>& dst, int fullW, int fullH,
                      int originX, int originY) {
  if (src.channels == 3)
    Run<uint8_t, 3>(src, dst, fullW, fullH, originX, originY);
  else if (src.channels == 4)
    Run<uint8_t, 4>(src, dst, fullW, fullH, originX, originY);
  else
    Run<uint8_t, 1>(src, dst, fullW, fullH, originX, originY);
}

void FastLinearPlane16(const Plane<uint16_t>& src, const Plane<uint16_t>& dst, int fullW,
                       int fullH, int originX, int originY) {
  if (src.channels == 3)
    Run<uint16_t, 3>(src, dst, fullW, fullH, originX, originY);
  else
    Run<uint16_t, 1>(src, dst, fullW, fullH, originX, originY);
}

}  // namespace vantrel::resample_detail
