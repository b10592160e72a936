// The two-pass kernel resampler (filters 1..8): contributor lists per axis with integer weights
// scaled by 256, a horizontal pass into a Dw x Sh work buffer and a vertical pass into the
// target; sums are 32-bit integers, divided by the list's total weight truncating toward zero.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "core/resample/convolve.h"
#include "core/resample/paths.h"
#include "core/util/cpu.h"
#include "core/util/parallel.h"
#include "core/util/rounding.h"

namespace vantrel::resample_detail {
namespace {

std::atomic<int> gProcessorsForTesting{0};

constexpr int kMinPixelsForBands = 65536;
constexpr int kMaxBands = 4;

double Sinc(double t) {
  if (t == 0) return 1;
  const double a = std::numbers::pi * t;
  return std::sin(a) / a;
}

double Kernel(TResampleFilter f, double x) {
  const double ax = std::fabs(x);
  switch (f) {
    case rfTriangle:
      return ax < 1 ? 1 - ax : 0;
    case rfHermite:
      return ax < 1 ? (2 * ax - 3) * x * x + 1 : 0;
    case rfBell:
      if (ax < 0.5) return 0.75 - x * x;
      if (ax < 1.5) return 0.5 * (ax - 1.5) * (ax - 1.5);
      return 0;
    case rfBSpline:
      if (ax < 1) return 0.5 * ax * ax * ax - x * x + 2.0 / 3.0;
      if (ax < 2) return (2 - ax) * (2 - ax) * (2 - ax) / 6;
      return 0;
    case rfLanczos3:
      return ax < 3 ? Sinc(x) * Sinc(x / 3) : 0;
    case rfMitchell:
      if (ax < 1) return (7 * ax * ax * ax - 12 * x * x + 16.0 / 3.0) / 6;
      if (ax < 2) return (-(7.0 / 3.0) * ax * ax * ax + 12 * x * x - 20 * ax + 32.0 / 3.0) / 6;
      return 0;
    case rfNearest:
      return x > -0.5 && x <= 0.5 ? 1 : 0;
    case rfLinear:
      if (x >= -1 && x < 0) return x + 1;
      if (x >= 0 && x < 1) return 1 - x;
      return 0;
    default:
      return 0;
  }
}

double Support(TResampleFilter f) {
  switch (f) {
    case rfBell: return 1.5;
    case rfBSpline: case rfMitchell: return 2;
    case rfLanczos3: return 3;
    default: return 1;
  }
}

}  // namespace

// Contributor lists of one axis, built once and only read by the passes. The edge rule mirrors
// j < 0 to -j and j >= S to 2S - 1 - j, then clamps into the source (which only matters when
// the kernel is wider than the image).
Taps KernelTaps(int sourceSize, int targetSize, TResampleFilter filter, int first, int count) {
  Taps t;
  t.mode = Normalize::Divide;
  t.sourceSize = sourceSize;
  const double scale = (sourceSize == 1 || targetSize == 1)
                           ? static_cast<double>(targetSize) / sourceSize
                           : static_cast<double>(targetSize - 1) / (sourceSize - 1);
  const double support = Support(filter);
  const bool shrinking = scale < 1;
  const double width = shrinking ? support / scale : support;
  const double fscale = shrinking ? 1 / scale : 1;
  for (int i = first; i < first + count; ++i) {
    const double center = i / scale;
    const int left = static_cast<int>(std::floor(center - width));
    const int right = static_cast<int>(std::ceil(center + width));
    const size_t before = t.index.size();
    for (int j = left; j <= right; ++j) {
      const int w = Round(256.0 * Kernel(filter, (center - j) / fscale) / fscale);
      if (w == 0) continue;
      int n = j < 0 ? -j : (j >= sourceSize ? 2 * sourceSize - 1 - j : j);
      n = Clamp(n, 0, sourceSize - 1);
      t.Add(n, w);
    }
    // When the shrink is so strong (beyond 512:1) that every weight rounds to zero, the list
    // would make the pixel black; the nearest source pixel stands in for it instead.
    if (t.index.size() == before) t.Add(Clamp(Round(center), 0, sourceSize - 1), 256);
    t.CloseOutput();
  }
  t.Finish();
  return t;
}

int KernelBandCount(int64_t sourcePixels) {
  if (sourcePixels < kMinPixelsForBands) return 1;
  const int forced = gProcessorsForTesting.load();
  const int processors = forced > 0 ? forced : LogicalProcessorCount();
  return std::min(kMaxBands, processors);
}

void SetKernelProcessorCountForTesting(int count) { gProcessorsForTesting.store(count); }

void KernelRGB(const TIEBitmap& source, TIEBitmap& target, TResampleFilter filter,
               const ResampleProgress& progress, const Region& r) {
  const int sw = source.Width(), sh = source.Height();
  const int dw = target.Width(), dh = target.Height();
  const Taps across = KernelTaps(sw, r.fullWidth, filter, r.x, dw);
  Taps down = KernelTaps(sh, r.fullHeight, filter, r.y, dh);
  // The horizontal pass only needs the source rows the vertical lists read (all of them unless
  // a part of the result is asked for).
  const auto [rowLo, rowHi] = down.SourceRange();
  const int rows = rowHi - rowLo + 1;
  if (rowLo != 0 || rows != sh) down.Rebase(rowLo, rows);
  TIEBitmap work(dw, rows, PixelFormat::BGR24);
  const Plane<uint8_t> src = SubPlane(Plane8(source), 0, sw, rowLo, rows);
  const Plane<uint8_t> mid = Plane8(work), dst = Plane8(target);
  const int bands = KernelBandCount(int64_t{sw} * sh);
  // Each band owns consecutive source rows (Sh div n, the last band the rest) and writes only
  // those rows of the work buffer; the lists are shared read-only. Only the first band reports.
  ParallelFor(rows, bands, 1, [&](int begin, int end, int part) {
    if (part != 0 || !progress) {
      HorizontalPass8(src, mid, across, begin, end, true);
      return;
    }
    int reported = -1;
    constexpr int kStep = 16;
    for (int y = begin; y < end; y += kStep) {
      HorizontalPass8(src, mid, across, y, std::min(end, y + kStep), true);
      const int percent = static_cast<int>(int64_t{std::min(end, y + kStep) - begin} * 100 / (end - begin));
      if (percent != reported) progress(reported = percent);
    }
  });
  // The vertical pass may run in bands as well: every target row is computed from the finished
  // work buffer by the same code whichever thread runs it, so banding it cannot change a byte.
  ParallelFor(dh, bands, 1, [&](int begin, int end, int) {
    VerticalPass8(mid, dst, down, begin, end, true);
  });
}

namespace {

template <typename T>
void KernelPlane(const Plane<T>& src, const Plane<T>& dst, TResampleFilter filter, const Region& r) {
  const Taps across = KernelTaps(src.width, r.fullWidth, filter, r.x, dst.width);
  Taps down = KernelTaps(src.height, r.fullHeight, filter, r.y, dst.height);
  const auto [rowLo, rowHi] = down.SourceRange();
  const int rows = rowHi - rowLo + 1;
  if (rowLo != 0 || rows != src.height) down.Rebase(rowLo, rows);
  const size_t stride = static_cast<size_t>(dst.width) * static_cast<size_t>(src.channels) * sizeof(T);
  PixelMemory buffer(stride * static_cast<size_t>(rows));
  const Plane<T> mid{reinterpret_cast<T*>(buffer.Data()), dst.width, rows, stride, src.channels};
  const Plane<T> part = SubPlane(src, 0, src.width, rowLo, rows);
  if constexpr (sizeof(T) == 1) {
    HorizontalPass8(part, mid, across, 0, rows, true);
    VerticalPass8(mid, dst, down, 0, dst.height, true);
  } else {
    HorizontalPass16(part, mid, across, 0, rows);
    VerticalPass16(mid, dst, down, 0, dst.height);
  }
}

}  // namespace

void KernelPlane8(const Plane<uint8_t>& src, const Plane<uint8_t>& dst, TResampleFilter filter,
                  const Region& r) {
  KernelPlane(src, dst, filter, r);
}

void KernelPlane16(const Plane<uint16_t>& src, const Plane<uint16_t>& dst,
                   TResampleFilter filter, const Region& r) {
  KernelPlane(src, dst, filter, r);
}

}  // namespace vantrel::resample_detail
