// Automatic enhancement, method 1: local tone mapping. The luminance is compressed twice
// against its own blurred surroundings (sigma 3, then 1.5), and every pixel's colour is scaled
// by the ratio of new to old luminance in a gamma-2.2 space, then through the output gamma.
// Linear in the pixel count: two separable recursive blurs and a few passes over float planes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/image/pixel_memory.h"
#include "core/proc/auto_enhance.h"
#include "core/proc/colour.h"
#include "core/proc/recursive_gaussian.h"
#include "core/util/error.h"
#include "core/util/parallel.h"
#include "core/util/rounding.h"

namespace vantrel {

namespace {

constexpr int kPad = 8;        // black columns on the left and rows at the bottom
constexpr int kColumnBlock = 16;  // columns blurred together so that each row read is reused

// A float plane in pixel memory (fresh pages are slow here; reused ones are not).
struct Plane {
  Plane(int w, int h) : mem(static_cast<size_t>(w) * h * sizeof(float)), width(w), height(h) {}
  PixelMemory mem;
  int width = 0, height = 0;
  float* Data() { return reinterpret_cast<float*>(mem.Data()); }
  float* Row(int y) { return Data() + static_cast<size_t>(y) * width; }
  const float* Row(int y) const {
    return reinterpret_cast<const float*>(mem.Data()) + static_cast<size_t>(y) * width;
  }
};

// Half the mean of a plane. Row sums are added in row order, so the figure does not depend on
// how the rows were split between threads.
double HalfMean(const Plane& p) {
  std::vector<double> rowSum(static_cast<size_t>(p.height));
  ParallelFor(p.height, 0, 64, [&](int begin, int end, int) {
    for (int y = begin; y < end; ++y) {
      double s = 0;
      const float* r = p.Row(y);
      for (int x = 0; x < p.width; ++x) s += r[x];
      rowSum[static_cast<size_t>(y)] = s;
    }
  });
  double total = 0;
  for (double s : rowSum) total += s;
  return total / (static_cast<double>(p.width) * p.height) * 0.5;
}

// Rows, then columns; `offset` is added to what the vertical anti-causal pass writes.
void Blur(const Plane& in, Plane& out, double sigma, double offset) {
  const RecursiveGaussian g = MakeRecursiveGaussian(sigma);
  const int w = in.width, h = in.height;
  // Rows, a few at a time: their recursions are independent and overlap in the processor.
  constexpr int kRowLanes = 4;
  const int rowGroups = (h + kRowLanes - 1) / kRowLanes;
  ParallelFor(rowGroups, 0, 8, [&](int begin, int end, int) {
    std::vector<double> work(static_cast<size_t>(w) * kRowLanes);
    for (int grp = begin; grp < end; ++grp) {
      const int y0 = grp * kRowLanes, lanes = std::min(kRowLanes, h - y0);
      RecursiveGaussianLanes(g, in.Row(y0), 1, static_cast<size_t>(w), out.Row(y0), 1,
                             static_cast<size_t>(w), static_cast<size_t>(w), lanes, 0.0,
                             work.data());
    }
  });
  // Columns in blocks walked row by row, so each row read serves the whole block.
  const int blocks = (w + kColumnBlock - 1) / kColumnBlock;
  ParallelFor(blocks, 0, 4, [&](int begin, int end, int) {
    std::vector<double> work(static_cast<size_t>(h) * kColumnBlock);
    for (int b = begin; b < end; ++b) {
      const int x0 = b * kColumnBlock, lanes = std::min(kColumnBlock, w - x0);
      RecursiveGaussianLanes(g, out.Data() + x0, static_cast<size_t>(w), 1, out.Data() + x0,
                             static_cast<size_t>(w), 1, static_cast<size_t>(h), lanes, offset,
                             work.data());
    }
  });
}

// Y' = (blur + 1) Y / (Y + blur), 0 where the denominator is not positive; written over `blur`.
void Compress(const Plane& y, Plane& blur) {
  ParallelFor(y.height, 0, 64, [&](int begin, int end, int) {
    for (int r = begin; r < end; ++r) {
      const float* yr = y.Row(r);
      float* br = blur.Row(r);
      for (int x = 0; x < y.width; ++x) {
        const double Y = yr[x], T = br[x];
        const double den = Y + T;
        br[x] = den > 0 ? static_cast<float>((T + 1) * Y / den) : 0.0f;
      }
    }
  });
}

}  // namespace

void AutoToneMap(TIEBitmap& bitmap, double gamma, int saturation) {
  if (!(gamma > 0)) throw Error("Invalid Gamma value");
  if (bitmap.Format() != PixelFormat::BGR24) bitmap.ConvertToBGR24();
  if (bitmap.Empty()) return;
  // The alpha plane is not touched: the work happens on the colour bytes only.
  const int w = bitmap.Width(), h = bitmap.Height();
  const int pw = w + kPad, ph = h + kPad;

  // Luminance of the padded image: image pixel (x, y) sits at (x + 8, y); the padding is 0.
  Plane Y(pw, ph);
  for (int y = h; y < ph; ++y) std::fill(Y.Row(y), Y.Row(y) + pw, 0.0f);
  ParallelFor(h, 0, 64, [&](int begin, int end, int) {
    for (int y = begin; y < end; ++y) {
      const TRGB* src = bitmap.RGBRow(y);
      std::fill(Y.Row(y), Y.Row(y) + kPad, 0.0f);
      float* dst = Y.Row(y) + kPad;
      for (int x = 0; x < w; ++x) {
        const int l = ClampByte(Trunc(0.299 * src[x].r + 0.587 * src[x].g + 0.114 * src[x].b));
        dst[x] = static_cast<float>(l / 255.0);
      }
    }
  });

  // Two rounds of compression against the blurred surroundings.
  Plane Y1(pw, ph);
  Blur(Y, Y1, 3.0, HalfMean(Y));
  Compress(Y, Y1);
  Plane Y2(pw, ph);
  Blur(Y1, Y2, 1.5, HalfMean(Y1));
  Compress(Y1, Y2);
  Y1.mem.Release();

  // Colour: scale each channel in the gamma-2.2 space by the luminance ratio, then the output
  // gamma. P[0] is 1 so that the ratio never divides by zero.
  int P[256];
  uint8_t Q[256];
  for (int i = 0; i < 256; ++i) {
    P[i] = ClampByte(Round(255.0 * std::pow(i / 255.0, 1.0 / 2.2)));
    Q[i] = ClampByte(Round(255.0 * std::pow(i / 255.0, 1.0 / gamma)));
  }
  P[0] = 1;
  ParallelFor(h, 0, 64, [&](int begin, int end, int) {
    for (int y = begin; y < end; ++y) {
      TRGB* row = bitmap.RGBRow(y);
      const float* yr = Y.Row(y) + kPad;
      const float* y2r = Y2.Row(y) + kPad;
      for (int x = 0; x < w; ++x) {
        const int li = Clamp(Trunc(static_cast<double>(yr[x]) * 255.0), 0, 255);
        const double c = static_cast<double>(y2r[x]) * 255.0 / P[li];
        uint8_t* px = reinterpret_cast<uint8_t*>(row + x);
        for (int k = 0; k < 3; ++k) {
          const double v = P[px[k]] * c;
          px[k] = Q[v > 0 ? (v < 255 ? Trunc(v) : 255) : 0];
        }
      }
    }
  });

  // The percentage is the factor itself: 80 gives 0.8, a mild desaturation.
  Saturation(bitmap, saturation / 100.0);
}

}  // namespace vantrel
