// The interpolating path (rfBilinear, rfBicubic) for 8-bit (gray, 24-bit, 32-bit) and 16-bit
// (gray, 48-bit) pixels. Each axis on its own: where the target is larger than the source
// (ratio source/target below 1), values are interpolated between source neighbours at aligned
// pixel centres - bilinear, or bicubic with the cubic convolution kernel a = -1; otherwise each
// target pixel accumulates the source pixels it covers, weighted by the covered length, divided
// by the ratio. Both axes are separable, so the sum over a block equals the product form.
// With an alpha plane, colour contributions are weighted by alpha / 255 and the colour is
// divided by the sum of those weights (where that sum is 0 the unweighted colour is kept), so
// transparent pixels do not darken the edges of opaque ones. Results are rounded (halves to even)
// and clamped.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/resample/paths.h"
#include "core/util/parallel.h"
#include "core/util/rounding.h"

namespace vantrel::resample_detail {
namespace {

struct AxisWeights {
  std::vector<int> start;  // entries start[i] .. start[i+1]-1
  std::vector<int> index;
  std::vector<double> weight;
};

double CubicA1(double t) {  // cubic convolution with a = -1
  const double a = std::fabs(t);
  if (a <= 1) return a * a * a - 2 * a * a + 1;
  if (a < 2) return -a * a * a + 5 * a * a - 8 * a + 4;
  return 0;
}

AxisWeights Axis(int s, int d, bool cubic, int first, int count) {
  AxisWeights w;
  w.start.push_back(0);
  const double ratio = static_cast<double>(s) / d;
  for (int i = first; i < first + count; ++i) {
    if (ratio < 1) {
      const double pos = (i + 0.5) * ratio - 0.5;
      const int j0 = static_cast<int>(std::floor(pos));
      const double t = pos - j0;
      if (cubic) {
        for (int k = -1; k <= 2; ++k) {
          w.index.push_back(Clamp(j0 + k, 0, s - 1));
          w.weight.push_back(CubicA1(t - k));
        }
      } else {
        w.index.push_back(Clamp(j0, 0, s - 1));
        w.weight.push_back(1 - t);
        w.index.push_back(Clamp(j0 + 1, 0, s - 1));
        w.weight.push_back(t);
      }
    } else {
      const double a = i * ratio, b = (i + 1) * ratio;
      for (int j = static_cast<int>(std::floor(a)); j < b && j < s; ++j) {
        const double cover = std::min<double>(b, j + 1) - std::max<double>(a, j);
        if (cover <= 0) continue;
        w.index.push_back(j);
        w.weight.push_back(cover / ratio);
      }
    }
    w.start.push_back(static_cast<int>(w.index.size()));
  }
  return w;
}

template <typename T, int C>
void Run(const Plane<T>& src, const Plane<T>& dst, const uint8_t* alpha, size_t alphaStride,
         bool cubic, const Region& r) {
  constexpr int kMax = sizeof(T) == 1 ? 255 : 65535;
  const AxisWeights ax = Axis(src.width, r.fullWidth, cubic, r.x, dst.width);
  const AxisWeights ay = Axis(src.height, r.fullHeight, cubic, r.y, dst.height);
  // Only the source rows the target rows read go through the horizontal pass.
  int rowLo = src.height, rowHi = -1;
  for (int e : ay.index) {
    rowLo = std::min(rowLo, e);
    rowHi = std::max(rowHi, e);
  }
  if (rowHi < rowLo) return;
  // Horizontal sums per source row: C weighted colour sums, the alpha weight, C plain sums.
  constexpr int kStride = 2 * C + 1;
  const size_t rowValues = static_cast<size_t>(dst.width) * kStride;
  std::vector<double> mid(rowValues * static_cast<size_t>(rowHi - rowLo + 1));
  ParallelFor(rowHi - rowLo + 1, 0, 16, [&](int begin, int end, int) {
    for (int y = rowLo + begin; y < rowLo + end; ++y) {
      const T* p = src.Row(y);
      const uint8_t* a = alpha ? alpha + static_cast<size_t>(y) * alphaStride : nullptr;
      double* out = mid.data() + rowValues * static_cast<size_t>(y - rowLo);
      for (int x = 0; x < dst.width; ++x) {
        double acc[kStride] = {};
        for (int e = ax.start[static_cast<size_t>(x)]; e < ax.start[static_cast<size_t>(x) + 1]; ++e) {
          const int j = ax.index[static_cast<size_t>(e)];
          const double w = ax.weight[static_cast<size_t>(e)];
          const double wa = a ? w * a[j] / 255.0 : w;
          for (int c = 0; c < C; ++c) {
            acc[c] += wa * p[j * C + c];
            acc[C + 1 + c] += w * p[j * C + c];
          }
          acc[C] += wa;
        }
        std::copy(acc, acc + kStride, out + static_cast<size_t>(x) * kStride);
      }
    }
  });
  ParallelFor(dst.height, 0, 16, [&](int begin, int end, int) {
    for (int y = begin; y < end; ++y) {
      T* out = dst.Row(y);
      for (int x = 0; x < dst.width; ++x) {
        double acc[kStride] = {};
        for (int e = ay.start[static_cast<size_t>(y)]; e < ay.start[static_cast<size_t>(y) + 1]; ++e) {
          const double w = ay.weight[static_cast<size_t>(e)];
          const double* m = mid.data() + rowValues * static_cast<size_t>(ay.index[static_cast<size_t>(e)] - rowLo) +
                            static_cast<size_t>(x) * kStride;
          for (int k = 0; k < kStride; ++k) acc[k] += w * m[k];
        }
        for (int c = 0; c < C; ++c) {
          double v;
          if (!alpha) {
            v = acc[c];
          } else if (acc[C] > 1e-12) {
            v = acc[c] / acc[C];
          } else {
            v = acc[C + 1 + c];
          }
          out[x * C + c] = static_cast<T>(Clamp(Round(v), 0, kMax));
        }
      }
    }
  });
}

}  // namespace

void InterpolatePath(const TIEBitmap& source, TIEBitmap& target, bool cubic, const Region& r) {
  const uint8_t* alpha = source.HasAlpha() ? source.AlphaLine(0) : nullptr;
  const size_t as = static_cast<size_t>(source.Width());
  switch (source.Format()) {
    case PixelFormat::Gray8: Run<uint8_t, 1>(Plane8(source), Plane8(target), alpha, as, cubic, r); break;
    case PixelFormat::BGR24: Run<uint8_t, 3>(Plane8(source), Plane8(target), alpha, as, cubic, r); break;
    case PixelFormat::BGRX32: Run<uint8_t, 4>(Plane8(source), Plane8(target), alpha, as, cubic, r); break;
    case PixelFormat::Gray16: Run<uint16_t, 1>(Plane16(source), Plane16(target), alpha, as, cubic, r); break;
    case PixelFormat::RGB48: Run<uint16_t, 3>(Plane16(source), Plane16(target), alpha, as, cubic, r); break;
    default: break;
  }
}

void InterpolatePlane8(const Plane<uint8_t>& src, const Plane<uint8_t>& dst, bool cubic,
                       const Region& r) {
  Run<uint8_t, 1>(src, dst, nullptr, 0, cubic, r);
}

}  // namespace vantrel::resample_detail
