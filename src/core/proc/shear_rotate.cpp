// Rotation by three shears (rows, columns, rows) with 4096 fixed-point weights, after exact
// quarter turns have brought the angle into -45..45 degrees. Every line is independent, so lines
// are spread over the worker pool without changing a byte.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/proc/geometry.h"
#include "core/proc/geometry_common.h"
#include "core/util/parallel.h"
#include "core/util/rounding.h"

namespace vantrel {

namespace {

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

// One line: source element i goes to target n + i, mixed with the element before it by f/4096;
// one more element after the last mixes it with the background. The target was filled with the
// background already.
template <int C>
void ShearLine(const uint8_t* src, size_t srcStep, int srcLen, uint8_t* dst, size_t dstStep,
               int dstLen, int n, int f, const uint8_t* bg) {
  const int wf = 4096 - f;
  int prev[C];
  const int i0 = std::max(0, -n);
  const int i1 = std::min(srcLen, dstLen - n);
  for (int c = 0; c < C; ++c)
    prev[c] = i0 == 0 || i0 > srcLen ? bg[c] : src[static_cast<size_t>(i0 - 1) * srcStep + c];
  for (int i = i0; i < i1; ++i) {
    const uint8_t* in = src + static_cast<size_t>(i) * srcStep;
    uint8_t* out = dst + static_cast<size_t>(n + i) * dstStep;
    for (int c = 0; c < C; ++c) {
      out[c] = static_cast<uint8_t>((f * prev[c] + wf * in[c] + 2048) >> 12);
      prev[c] = in[c];
    }
  }
  const int last = n + srcLen;
  if (f > 0 && last >= 0 && last < dstLen) {
    const uint8_t* in = src + static_cast<size_t>(srcLen - 1) * srcStep;
    uint8_t* out = dst + static_cast<size_t>(last) * dstStep;
    for (int c = 0; c < C; ++c) out[c] = static_cast<uint8_t>((f * in[c] + wf * bg[c] + 2048) >> 12);
  }
}

// Integer part n (already reduced) and weight f of a shift t.
inline void Split(double t, int reduce, int& n, int& f) {
  const int whole = Trunc(t);
  n = whole - reduce;
  f = Trunc((t - whole) * 4096);
}

void FillPlane(uint8_t* data, size_t stride, int width, int height, int channels,
               const uint8_t* bg) {
  ParallelFor(height, 0, 64, [&](int begin, int end, int) {
    for (int y = begin; y < end; ++y) {
      uint8_t* row = data + static_cast<size_t>(y) * stride;
      if (channels == 1) {
        std::memset(row, bg[0], static_cast<size_t>(width));
      } else {
        for (int x = 0; x < width; ++x)
          for (int c = 0; c < channels; ++c) row[x * channels + c] = bg[c];
      }
    }
  });
}

// The three passes over one plane of C channels.
template <int C>
void ShearPlane(const ShearPlan& p, const uint8_t* src, size_t srcStride, uint8_t* buf1,
                size_t stride1, uint8_t* buf2, size_t stride2, uint8_t* dst, size_t dstStride,
                const uint8_t* bg) {
  // Pass 1: rows of W into rows of W1.
  FillPlane(buf1, stride1, p.W1, p.H, C, bg);
  ParallelFor(p.H, 0, 64, [&](int begin, int end, int) {
    for (int y = begin; y < end; ++y) {
      int n, f;
      Split(p.positive ? y * p.g : (p.H - y) * p.g, 0, n, f);
      ShearLine<C>(src + static_cast<size_t>(y) * srcStride, C, p.W,
                   buf1 + static_cast<size_t>(y) * stride1, C, p.W1, n, f, bg);
    }
  });
  // Pass 2: columns of H into columns of H3.
  FillPlane(buf2, stride2, p.W1, p.H3, C, bg);
  ParallelFor(p.W1, 0, 64, [&](int begin, int end, int) {
    for (int x = begin; x < end; ++x) {
      int n, f;
      Split(p.positive ? (p.W1 - x) * p.s : x * p.s, p.o, n, f);
      ShearLine<C>(buf1 + static_cast<size_t>(x) * C, stride1, p.H, buf2 + static_cast<size_t>(x) * C,
                   stride2, p.H3, n, f, bg);
    }
  });
  // Pass 3: rows of W1 into rows of W3.
  FillPlane(dst, dstStride, p.W3, p.H3, C, bg);
  ParallelFor(p.H3, 0, 64, [&](int begin, int end, int) {
    for (int y = begin; y < end; ++y) {
      int n, f;
      Split(p.positive ? y * p.g : (p.H3 - y) * p.g, p.k, n, f);
      ShearLine<C>(buf2 + static_cast<size_t>(y) * stride2, C, p.W1,
                   dst + static_cast<size_t>(y) * dstStride, C, p.W3, n, f, bg);
    }
  });
}

void ShearRotate(TIEBitmap& bitmap, double degrees, TColor background) {
  const ShearPlan p = Plan(bitmap.Width(), bitmap.Height(), degrees);
  TIEBitmap buf1(p.W1, p.H, PixelFormat::BGR24);
  TIEBitmap buf2(p.W1, p.H3, PixelFormat::BGR24);
  TIEBitmap out = geometry_detail::LikeWithSize(bitmap, p.W3, p.H3);
  const TRGB bgPixel = TColor2TRGB(background);
  const uint8_t bg[3] = {bgPixel.b, bgPixel.g, bgPixel.r};
  ShearPlane<3>(p, bitmap.Bits(), bitmap.Stride(), buf1.Bits(), buf1.Stride(), buf2.Bits(),
                buf2.Stride(), out.Bits(), out.Stride(), bg);
  if (bitmap.HasAlpha()) {
    // The uncovered corners take the background, which is opaque.
    TIEBitmap a1(p.W1, p.H, PixelFormat::Gray8), a2(p.W1, p.H3, PixelFormat::Gray8);
    const uint8_t opaque[1] = {255};
    ShearPlane<1>(p, bitmap.AlphaLine(0), static_cast<size_t>(p.W), a1.Bits(), a1.Stride(),
                  a2.Bits(), a2.Stride(), out.AlphaLine(0), static_cast<size_t>(p.W3), opaque);
  }
  bitmap.Swap(out);
}

}  // namespace

TSize ShearRotatedSize(int width, int height, double degrees) {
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
  int turns = 0;
  double d = 0;
  if (!SplitAngle(angle, turns, d)) return;
  if (turns == 1) QuarterTurnCounterClockwise(bitmap);
  if (turns == 3) QuarterTurnClockwise(bitmap);
  if (turns == 2) {
    Mirror(bitmap, true);
    Mirror(bitmap, false);
  }
  if (d == 0) return;
  ShearRotate(bitmap, d, background);
}

}  // namespace vantrel
