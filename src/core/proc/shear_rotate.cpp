// Rotation by three shears (rows, columns, rows) with 4096 fixed-point weights, after exact
// quarter turns have brought the angle into -45..45 degrees. Every line is independent, so lines
// are spread over the worker pool without changing a byte.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/proc/geometry.h"
#include "core/proc/geometry_common.h"
#include "core/proc/shear_kernels.h"
#include "core/util/cpu.h"
#include "core/util/parallel.h"
#include "core/util/rounding.h"

namespace vantrel {

namespace {

constexpr int kColumnBlock = 128;  // columns sheared together in the column pass

struct ShearPlan {
  bool positive = true;
  double g = 0, s = 0;  // |tan(theta / 2)|, |sin theta|
  int W = 0, H = 0, W1 = 0, o = 0, H2 = 0, k = 0, H3 = 0, W3 = 0;
};

ShearPlan Plan(int W, int H, double degrees) {
  ShearPlan p;
  const double theta = degrees * std::numbers::pi / 180.0;
  p.positive = theta > 0;
  p.g = std::fabs(std::sin(theta / 2) / std::cos(theta / 2));
  p.s = std::fabs(std::sin(theta));
  p.W = W;
  p.H = H;
  p.W1 = Round(H * p.g + W + 1);
  p.o = Round((p.W1 - W) * p.s);
  p.H2 = Round(p.W1 * p.s + H + 1);
  p.k = Round((p.H2 - H - p.o) * p.g);
  p.H3 = Round(static_cast<double>(p.H2 - 2 * p.o));
  p.W3 = Round(p.H3 * p.g + p.W1 + 1 - 2 * p.k);
  return p;
}

// Quantises the angle to a thousandth of a degree and splits it into counter-clockwise quarter
// turns (0..3) and a residual in -45..45. False for an angle that is not a number.
bool SplitAngle(double angle, int& turns, double& residual) {
  const double a = std::trunc(angle * 1000.0);
  if (!std::isfinite(a)) return false;
  double d = std::fmod(a, 360000.0) / 1000.0;  // the remainder keeps the sign of a
  int t = 0;
  while (d > 45) {
    ++t;
    d -= 90;
  }
  while (d < -45) {
    --t;
    d += 90;
  }
  turns = ((t % 4) + 4) % 4;
  residual = d;
  return true;
}

// Integer part n (already reduced) and weight f of a shift t.
inline void Split(double t, int reduce, int& n, int& f) {
  const int whole = Trunc(t);
  n = whole - reduce;
  f = Trunc((t - whole) * 4096);
}

// The shear of one line, written target by target. Source element i goes to target n + i mixed
// with element i - 1 by f/4096; elements -1 and `len` are the background (so the element after
// the last one mixes it with the background, and an f of 0 leaves that target background);
// every other target is background. This is the same as filling the line with the background
// and writing the source elements one after the other.
inline int Mix(int f, int wf, int prev, int cur) { return (f * prev + wf * cur + 2048) >> 12; }

template <int C>
void ShearRow(const shear_kernels::Kernels& kern, const uint8_t* src, int len, uint8_t* dst,
              int dstLen, int n, int f, const uint8_t* bg) {
  const int wf = 4096 - f;
  const int lo = Clamp(n, 0, dstLen), hi = Clamp(n + len + 1, lo, dstLen);
  for (int t = 0; t < lo; ++t)
    for (int c = 0; c < C; ++c) dst[t * C + c] = bg[c];
  for (int t = hi; t < dstLen; ++t)
    for (int c = 0; c < C; ++c) dst[t * C + c] = bg[c];
  const auto one = [&](int t) {
    const int i = t - n;
    for (int c = 0; c < C; ++c) {
      const int prev = i == 0 ? bg[c] : src[(i - 1) * C + c];
      const int cur = i == len ? bg[c] : src[i * C + c];
      dst[t * C + c] = static_cast<uint8_t>(Mix(f, wf, prev, cur));
    }
  };
  // Both neighbours inside the source: a plain loop over bytes that the compiler vectorises.
  const int bulkLo = std::max(lo, n + 1), bulkHi = std::min(hi, n + len);
  for (int t = lo; t < std::min(bulkLo, hi); ++t) one(t);
  if (bulkLo < bulkHi) {
    const uint8_t* in = src + static_cast<ptrdiff_t>(bulkLo - n) * C;
    uint8_t* out = dst + static_cast<ptrdiff_t>(bulkLo) * C;
    kern.mix(in - C, in, out, static_cast<size_t>(bulkHi - bulkLo) * C, f);
  }
  for (int t = std::max(bulkHi, std::min(bulkLo, hi)); t < hi; ++t) one(t);
}

std::vector<uint8_t> Pattern(int width, int channels, const uint8_t* bg) {
  std::vector<uint8_t> row(static_cast<size_t>(width) * channels);
  for (size_t i = 0; i < row.size(); ++i) row[i] = bg[i % static_cast<size_t>(channels)];
  return row;
}

// A rectangle of the W3 x H3 result: all of it, or the part a centred cut keeps. Only the rows
// of the column pass and the pixels of the last pass that fall inside it are computed, so a
// cut costs nothing extra.
struct Window {
  int x0, y0, width, height;
};

// The three passes over one plane of C channels; buf2 holds the window's rows, dst the window.
template <int C>
void ShearPlane(const ShearPlan& p, const Window& win, const uint8_t* src, size_t srcStride,
                uint8_t* buf1, size_t stride1, uint8_t* buf2, size_t stride2, uint8_t* dst,
                size_t dstStride, const uint8_t* bg) {
  // The one place the vector loops are chosen.
  const shear_kernels::Kernels kern = PickKernel(
      shear_kernels::ScalarKernels(), shear_kernels::Avx2Kernels(), shear_kernels::Avx512Kernels());
  // Pass 1: rows of W into rows of W1.
  ParallelFor(p.H, 0, 32, [&](int begin, int end, int) {
    for (int y = begin; y < end; ++y) {
      int n, f;
      Split(p.positive ? y * p.g : (p.H - y) * p.g, 0, n, f);
      ShearRow<C>(kern, src + static_cast<size_t>(y) * srcStride, p.W,
                  buf1 + static_cast<size_t>(y) * stride1, p.W1, n, f, bg);
    }
  });
  // Pass 2: columns of H into columns of H3. Column x puts the mix of source rows i - 1 and i
  // at row n(x) + i. Within a block of columns, neighbouring columns mostly share n: for each
  // source row, every run of columns with one n is mixed (each column with its own weight)
  // straight into its target row. Rows 0 and H take the background as the missing neighbour;
  // targets no source row reaches (above n, below n + H) are given the background.
  const std::vector<uint8_t> bgRow = Pattern(p.W1, C, bg);
  const int blocks = (p.W1 + kColumnBlock - 1) / kColumnBlock;
  ParallelFor(blocks, 0, 1, [&](int begin, int end, int) {
    std::vector<uint16_t> F(static_cast<size_t>(kColumnBlock) * C), WF(F.size());
    std::vector<shear_kernels::Run> runs;
    for (int block = begin; block < end; ++block) {
      const int x0 = block * kColumnBlock, count = std::min(kColumnBlock, p.W1 - x0);
      runs.clear();
      for (int j = 0; j < count; ++j) {
        const int x = x0 + j;
        int n, f;
        Split(p.positive ? (p.W1 - x) * p.s : x * p.s, p.o, n, f);
        for (int c = 0; c < C; ++c) {
          F[static_cast<size_t>(j) * C + c] = static_cast<uint16_t>(f);
          WF[static_cast<size_t>(j) * C + c] = static_cast<uint16_t>(4096 - f);
        }
        if (runs.empty() || runs.back().n != n)
          runs.push_back({static_cast<uint32_t>(x * C), static_cast<uint32_t>(j * C), C, n});
        else
          runs.back().bytes += C;
      }
      for (const shear_kernels::Run& r : runs) {
        // Rows [r.n, r.n + H] are reached, within the window's rows [top, bottom).
        const int top = win.y0, bottom = win.y0 + win.height;
        const int first = std::clamp(r.n, top, bottom);
        const int last = std::clamp(r.n + p.H + 1, first, bottom);
        for (int t = top; t < first; ++t)
          std::memcpy(buf2 + static_cast<size_t>(t - top) * stride2 + r.from, bgRow.data() + r.from, r.bytes);
        for (int t = last; t < bottom; ++t)
          std::memcpy(buf2 + static_cast<size_t>(t - top) * stride2 + r.from, bgRow.data() + r.from, r.bytes);
      }
      for (int i = 0; i <= p.H; ++i) {
        const uint8_t* prev = i == 0 ? bgRow.data() : buf1 + static_cast<size_t>(i - 1) * stride1;
        const uint8_t* cur = i == p.H ? bgRow.data() : buf1 + static_cast<size_t>(i) * stride1;
        // Source row i lands at row n + i of each run, i.e. window row n + i - y0.
        kern.mixRuns(prev, cur, F.data(), WF.data(), runs.data(), runs.size(), buf2, stride2,
                     i - win.y0, win.height);
      }
    }
  });
  // Pass 3: rows of W1 into rows of W3, of which the window's columns are written (target
  // x0 + j is target j of the same row shifted by x0).
  ParallelFor(win.height, 0, 32, [&](int begin, int end, int) {
    for (int row = begin; row < end; ++row) {
      const int y = win.y0 + row;
      int n, f;
      Split(p.positive ? y * p.g : (p.H3 - y) * p.g, p.k, n, f);
      ShearRow<C>(kern, buf2 + static_cast<size_t>(row) * stride2, p.W1,
                  dst + static_cast<size_t>(row) * dstStride, win.width, n - win.x0, f, bg);
    }
  });
}

void ShearRotate(TIEBitmap& bitmap, const ShearPlan& p, const Window& win, TColor background) {
  TIEBitmap buf1(p.W1, p.H, PixelFormat::BGR24);
  TIEBitmap buf2(p.W1, win.height, PixelFormat::BGR24);
  TIEBitmap out = geometry_detail::LikeWithSize(bitmap, win.width, win.height);
  const TRGB bgPixel = TColor2TRGB(background);
  const uint8_t bg[3] = {bgPixel.b, bgPixel.g, bgPixel.r};
  ShearPlane<3>(p, win, bitmap.Bits(), bitmap.Stride(), buf1.Bits(), buf1.Stride(), buf2.Bits(),
                buf2.Stride(), out.Bits(), out.Stride(), bg);
  if (bitmap.HasAlpha()) {
    // The uncovered corners take the background, which is opaque.
    TIEBitmap a1(p.W1, p.H, PixelFormat::Gray8), a2(p.W1, win.height, PixelFormat::Gray8);
    const uint8_t opaque[1] = {255};
    ShearPlane<1>(p, win, bitmap.AlphaLine(0), static_cast<size_t>(p.W), a1.Bits(), a1.Stride(),
                  a2.Bits(), a2.Stride(), out.AlphaLine(0), static_cast<size_t>(win.width), opaque);
  }
  bitmap.Swap(out);
}

// The quarter turns of an angle, done on the bitmap; `residual` is what the shears must do.
// False (nothing done) for an angle that is not a number.
bool TurnQuarters(TIEBitmap& bitmap, double angle, double& residual) {
  int turns = 0;
  if (!SplitAngle(angle, turns, residual)) return false;
  if (turns == 1) QuarterTurnCounterClockwise(bitmap);
  if (turns == 3) QuarterTurnClockwise(bitmap);
  if (turns == 2) {
    Mirror(bitmap, true);
    Mirror(bitmap, false);
  }
  return true;
}

}  // namespace

int ExactQuarterTurns(double angle) {
  int turns = 0;
  double d = 0;
  if (!SplitAngle(angle, turns, d) || d != 0) return -1;
  return turns;
}

PixelSize ShearRotatedSize(int width, int height, double degrees) {
  int turns = 0;
  double d = 0;
  if (!SplitAngle(degrees, turns, d)) return {width, height};
  if (turns % 2) std::swap(width, height);
  if (d == 0) return {width, height};
  const ShearPlan p = Plan(width, height, d);
  return {p.W3, p.H3};
}

void Rotate(TIEBitmap& bitmap, double angle, TIEAntialiasMode /*antialias: all served alike*/,
            TColor background) {
  geometry_detail::EnsureBGR24(bitmap);
  if (bitmap.Empty()) return;
  double d = 0;
  if (!TurnQuarters(bitmap, angle, d) || d == 0) return;
  const ShearPlan p = Plan(bitmap.Width(), bitmap.Height(), d);
  ShearRotate(bitmap, p, Window{0, 0, p.W3, p.H3}, background);
}

namespace geometry_detail {

void RotateCentredCut(TIEBitmap& bitmap, double angle, TColor background, int width, int height) {
  EnsureBGR24(bitmap);
  if (bitmap.Empty()) return;
  double d = 0;
  if (TurnQuarters(bitmap, angle, d) && d != 0) {
    const ShearPlan p = Plan(bitmap.Width(), bitmap.Height(), d);
    // The cut's first column and row, as ResizeCanvasCentered places them.
    const int x0 = (p.W3 - width) / 2, y0 = (p.H3 - height) / 2;
    if (x0 >= 0 && y0 >= 0 && width <= p.W3 && height <= p.H3) {
      ShearRotate(bitmap, p, Window{x0, y0, width, height}, background);
      return;
    }
    ShearRotate(bitmap, p, Window{0, 0, p.W3, p.H3}, background);
  }
  ResizeCanvasCentered(bitmap, width, height, background);
}

}  // namespace geometry_detail

}  // namespace vantrel
