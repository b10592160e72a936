// Our scaler for filters 14..18 (nearest, linear, cubic, Fant, high-quality cubic). Pixel
// centres are aligned ((i + 0.5) * S / D - 0.5 in source pixels), edges repeat the border
// pixel, and every weight list is normalised to exactly 2^14 so flat areas stay flat.
//
// High-quality cubic, the export's filter: the Catmull-Rom cubic (a = -0.5) widened by the
// shrink factor, so a reduction averages every source pixel with a smooth low-pass (no
// aliasing) while the small negative lobes keep edges crisp with less ringing than Lanczos 3.
// Weights are computed once per axis in 14-bit fixed point; the vertical pass runs first
// because it is the cheap, contiguous one and it leaves the costlier horizontal pass only the
// target's rows.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/resample/convolve.h"
#include "core/resample/paths.h"
#include "core/util/parallel.h"
#include "core/util/rounding.h"

namespace vantrel::resample_detail {
namespace {

double CatmullRom(double x) {
  const double a = std::fabs(x);
  if (a < 1) return (1.5 * a - 2.5) * a * a + 1;
  if (a < 2) return ((-0.5 * a + 2.5) * a - 4) * a + 2;
  return 0;
}

// Rows per part below which splitting a pass over threads does not pay.
constexpr int kMinRowsPerPart = 16;

}  // namespace

Taps ScalerTaps(int sourceSize, int targetSize, ScalerMode mode, int first, int count) {
  Taps t;
  t.mode = Normalize::Shift14;
  t.sourceSize = sourceSize;
  const double ratio = static_cast<double>(sourceSize) / targetSize;
  std::vector<int> idx;
  std::vector<double> val;
  for (int i = first; i < first + count; ++i) {
    idx.clear();
    val.clear();
    const double center = (i + 0.5) * ratio;  // in source pixel units, edges at integers
    switch (mode) {
      case ScalerMode::Nearest:
        idx.push_back(std::min(sourceSize - 1, static_cast<int>(center)));
        val.push_back(1);
        break;
      case ScalerMode::Fant: {
        // Area average: the source pixels the target pixel covers, by covered length.
        const double a = i * ratio, b = (i + 1) * ratio;
        for (int j = static_cast<int>(std::floor(a)); j < b && j < sourceSize; ++j) {
          const double cover = std::min<double>(b, j + 1) - std::max<double>(a, j);
          if (cover > 1e-12) {
            idx.push_back(j);
            val.push_back(cover);
          }
        }
        break;
      }
      default: {
        const bool cubic = mode != ScalerMode::Linear;
        const double widen = mode == ScalerMode::CubicHQ ? std::max(1.0, ratio) : 1.0;
        const double support = (cubic ? 2.0 : 1.0) * widen;
        const double pos = center - 0.5;
        const int left = static_cast<int>(std::floor(pos - support)) + 1;
        const int right = static_cast<int>(std::ceil(pos + support)) - 1;
        for (int j = left; j <= right; ++j) {
          const double x = (j - pos) / widen;
          const double k = cubic ? CatmullRom(x) : std::max(0.0, 1 - std::fabs(x));
          if (k == 0) continue;
          idx.push_back(Clamp(j, 0, sourceSize - 1));
          val.push_back(k);
        }
        break;
      }
    }
    double sum = 0;
    for (double v : val) sum += v;
    // 14-bit weights that add up to exactly 2^14: the rounding remainder goes to the largest.
    std::vector<int> w(val.size());
    int total = 0;
    size_t largest = 0;
    for (size_t k = 0; k < val.size(); ++k) {
      w[k] = Round(16384.0 * val[k] / sum);
      total += w[k];
      if (std::fabs(val[k]) > std::fabs(val[largest])) largest = k;
    }
    if (!w.empty()) w[largest] += 16384 - total;
    for (size_t k = 0; k < w.size(); ++k)
      if (w[k] != 0) t.Add(idx[k], w[k]);
    t.CloseOutput();
  }
  t.Finish();
  return t;
}

namespace {

template <typename T>
void Scale(const Plane<T>& src, const Plane<T>& dst, ScalerMode mode, const Region& r) {
  const Taps down = ScalerTaps(src.height, r.fullHeight, mode, r.y, dst.height);
  Taps across = ScalerTaps(src.width, r.fullWidth, mode, r.x, dst.width);
  // The vertical pass only needs the source columns the horizontal lists read.
  const auto [colLo, colHi] = across.SourceRange();
  const int cols = colHi - colLo + 1;
  if (colLo != 0 || cols != src.width) across.Rebase(colLo, cols);
  const Plane<T> part = SubPlane(src, colLo, cols, 0, src.height);
  const size_t midStride = static_cast<size_t>(cols) * static_cast<size_t>(src.channels) * sizeof(T);
  PixelMemory buffer(midStride * static_cast<size_t>(dst.height));
  const Plane<T> mid{reinterpret_cast<T*>(buffer.Data()), cols, dst.height, midStride, src.channels};
  // Rows are independent in both passes, so splitting them over threads cannot change a byte.
  ParallelFor(dst.height, 0, kMinRowsPerPart, [&](int begin, int end, int) {
    if constexpr (sizeof(T) == 1) {
      VerticalPass8(part, mid, down, begin, end, true);
      HorizontalPass8(mid, dst, across, begin, end, true);
    } else {
      VerticalPass16(part, mid, down, begin, end);
      HorizontalPass16(mid, dst, across, begin, end);
    }
  });
}

}  // namespace

void ScalerPlane8(const Plane<uint8_t>& src, const Plane<uint8_t>& dst, ScalerMode mode,
                  const Region& r) {
  Scale(src, dst, mode, r);
}

void ScalerPath(const TIEBitmap& source, TIEBitmap& target, ScalerMode mode, const Region& r) {
  const PixelFormat f = source.Format();
  if (f == PixelFormat::Gray16 || f == PixelFormat::RGB48) {
    Scale(Plane16(source), Plane16(target), mode, r);
  } else {
    Scale(Plane8(source), Plane8(target), mode, r);
  }
  if (source.HasAlpha() && target.HasAlpha()) Scale(AlphaPlane(source), AlphaPlane(target), mode, r);
}

}  // namespace vantrel::resample_detail
