// Automatic enhancement, method 0: automatic colour equalisation on a reduced copy. Every
// reduced pixel is compared with every other one (a slope-limited difference weighted by the
// inverse distance), the results are stretched to 0..255, and the full image follows through
// the nearest reduced neighbours that bracket each value. The quadratic step works on a copy of
// about 64 pixels across whatever the photo's size.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/proc/auto_enhance.h"
#include "core/resample/resample.h"
#include "core/util/parallel.h"
#include "core/util/rounding.h"

namespace vantrel {

namespace {

// Per channel, for every level v, the mapped value. Built once per reduced cell.
using CellTables = std::array<std::array<uint8_t, 256>, 3>;

struct Match {
  int value;  // reduced-copy value of the neighbour
  int eq;     // its equalised value
};

}  // namespace

void AutoEqualize(TIEBitmap& bitmap, int reducedSize, int slope, int limit, int neighbourhood) {
  if (bitmap.Format() != PixelFormat::BGR24) bitmap.ConvertToBGR24();
  if (bitmap.Empty()) return;
  const int W = bitmap.Width(), H = bitmap.Height();

  // 1. Reduced copy, nearest neighbour: column min(W - 1, Trunc(x W / w)), rows likewise.
  const int e = std::max(1, W / std::max(1, reducedSize));
  const int w = std::max(1, W / e), h = std::max(1, H / e);
  TIEBitmap reduced;
  ResampleTo(bitmap, reduced, w, h, rfNone);
  if (reduced.Format() != PixelFormat::BGR24) reduced.ConvertToBGR24();
  const int n = w * h;

  // 2. Slope and limit of the difference function.
  const double k = std::tan(slope * std::numbers::pi / 180.0);
  const double L = (limit / 100.0) * k * 255.0;

  // 3. Distances, single precision; the pixel itself is "far away".
  std::vector<float> D(static_cast<size_t>(n));
  for (int dy = 0; dy < h; ++dy)
    for (int dx = 0; dx < w; ++dx)
      D[static_cast<size_t>(dy) * w + dx] = static_cast<float>(std::sqrt(double(dx * dx + dy * dy)));
  D[0] = 1000000.0f;

  // 4. Equalised values. Each reduced pixel is independent: rows go to the worker pool.
  std::vector<uint8_t> values(static_cast<size_t>(n) * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TRGB p = reduced.RGBRow(y)[x];
      uint8_t* v = &values[(static_cast<size_t>(y) * w + x) * 3];
      v[0] = p.b;
      v[1] = p.g;
      v[2] = p.r;
    }
  std::vector<float> E(static_cast<size_t>(n) * 3);
  ParallelFor(h, 0, 1, [&](int begin, int end, int) {
    std::vector<double> inv(static_cast<size_t>(n));
    for (int y = begin; y < end; ++y) {
      for (int x = 0; x < w; ++x) {
        const size_t p = static_cast<size_t>(y) * w + x;
        const uint8_t* vp = &values[p * 3];
        double A[3] = {0, 0, 0}, m[3] = {0, 0, 0};
        // Scan every j in row order, keeping the three channels' sums in step.
        for (int y2 = 0; y2 < h; ++y2) {
          const float* drow = &D[static_cast<size_t>(std::abs(y - y2)) * w];
          for (int x2 = 0; x2 < w; ++x2) {
            const double d = drow[std::abs(x - x2)];
            const uint8_t* u = &values[(static_cast<size_t>(y2) * w + x2) * 3];
            for (int c = 0; c < 3; ++c) {
              const double r = Clamp(k * (vp[c] - u[c]), -L, L);
              A[c] += r / d;
              m[c] = std::max(m[c], std::fabs(r));
            }
          }
        }
        double Wsum[3] = {0, 0, 0};
        for (int y2 = 0; y2 < h; ++y2) {
          const float* drow = &D[static_cast<size_t>(std::abs(y - y2)) * w];
          for (int x2 = 0; x2 < w; ++x2) {
            const double d = drow[std::abs(x - x2)];
            for (int c = 0; c < 3; ++c) Wsum[c] += m[c] / d;
          }
        }
        for (int c = 0; c < 3; ++c) {
          const double Wc = Wsum[c] == 0 ? 1.0 : Wsum[c];
          E[p * 3 + c] = static_cast<float>(A[c] / Wc);
        }
      }
    }
  });

  // 5. Stretch per channel to 0..255.
  std::vector<uint8_t> eq(static_cast<size_t>(n) * 3);
  for (int c = 0; c < 3; ++c) {
    float lo = 100000.0f, hi = -100000.0f;
    for (int p = 0; p < n; ++p) {
      lo = std::min(lo, E[static_cast<size_t>(p) * 3 + c]);
      hi = std::max(hi, E[static_cast<size_t>(p) * 3 + c]);
    }
    const double g = hi == lo ? 255.0 : 255.0 / (static_cast<double>(hi) - lo);
    for (int p = 0; p < n; ++p)
      eq[static_cast<size_t>(p) * 3 + c] =
          ClampByte(Round(g * (static_cast<double>(E[static_cast<size_t>(p) * 3 + c]) - lo)));
  }

  // 6. Transfer. A full pixel's result depends only on its reduced cell (x0, y0), its channel
  // and its value, so each cell gets three 256-entry tables, built when its row is first met.
  const double ratio = static_cast<double>(W) / w;
  const int N = std::max(1, neighbourhood);
  std::vector<int> cellX(static_cast<size_t>(W));
  for (int X = 0; X < W; ++X) cellX[static_cast<size_t>(X)] = std::min(w - 1, Trunc(X / ratio));
  const auto buildRow = [&](int y0, std::vector<CellTables>& tables) {
    std::vector<Match> nb;
    std::vector<int> groupStart;
    for (int x0 = 0; x0 < w; ++x0) {
      for (int c = 0; c < 3; ++c) {
        // Neighbours in scan order: rows top to bottom, columns left to right.
        nb.clear();
        for (int ry = std::max(0, y0 - 1); ry <= std::min(h - 1, y0 + 1); ++ry)
          for (int rx = std::max(0, x0 - N); rx <= std::min(w - 1, x0 + N); ++rx) {
            const size_t i = (static_cast<size_t>(ry) * w + rx) * 3 + c;
            nb.push_back({values[i], eq[i]});
          }
        // Sorted by value, scan order kept among equals, so the first of a run of equal values
        // is the one found first. upper(v): first neighbour with value >= v; lower(v): first of
        // the run with the largest value <= v.
        std::stable_sort(nb.begin(), nb.end(),
                         [](const Match& l, const Match& r) { return l.value < r.value; });
        const int count = static_cast<int>(nb.size());
        groupStart.resize(nb.size());
        for (int i = 0; i < count; ++i)
          groupStart[i] = i > 0 && nb[i].value == nb[i - 1].value ? groupStart[i - 1] : i;
        auto& out = tables[static_cast<size_t>(x0)][static_cast<size_t>(c)];
        int up = 0, le = -1;
        for (int v = 0; v < 256; ++v) {
          while (up < count && nb[up].value < v) ++up;
          while (le + 1 < count && nb[le + 1].value <= v) ++le;
          const int a = up < count ? nb[up].value : 255, A = up < count ? nb[up].eq : 255;
          const int lo = le >= 0 ? groupStart[le] : -1;
          const int b = lo >= 0 ? nb[lo].value : 0, B = lo >= 0 ? nb[lo].eq : 0;
          const double mapped = static_cast<double>((v - b) * (A - B)) / std::max(1, a - b) + B;
          out[static_cast<size_t>(v)] = ClampByte(Round(mapped));
        }
      }
    }
  };
  ParallelFor(H, 0, 64, [&](int begin, int end, int) {
    std::vector<CellTables> tables(static_cast<size_t>(w));
    int builtFor = -1;
    for (int Y = begin; Y < end; ++Y) {
      const int y0 = Trunc(Y / ratio);  // the horizontal ratio for rows too
      if (y0 != builtFor) {
        buildRow(y0, tables);
        builtFor = y0;
      }
      uint8_t* row = bitmap.ScanLine(Y);
      for (int X = 0; X < W; ++X) {
        const CellTables& t = tables[static_cast<size_t>(cellX[static_cast<size_t>(X)])];
        uint8_t* px = row + static_cast<size_t>(X) * 3;
        px[0] = t[0][px[0]];
        px[1] = t[1][px[1]];
        px[2] = t[2][px[2]];
      }
    }
  });
}

}  // namespace vantrel
