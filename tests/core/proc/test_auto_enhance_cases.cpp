// Further worked cases for the automatic enhancement: which neighbour the equalisation's transfer
// picks (first found on ties, rows taken with the horizontal ratio, N columns either side), the
// dispatch's sizes, the white balance's excluded hue bands and its truncation, and the tone
// mapping against a plain line-by-line transcription of its steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/proc/auto_enhance.h"
#include "core/proc/recursive_gaussian.h"
#include "core/util/rounding.h"
#include "proc_test_util.h"

namespace vantrel {
namespace {

using test::Px;

TRGB Grey(int v) { return Px(v, v, v); }

TIEBitmap GreyImage(const std::vector<std::vector<int>>& rows) {
  TIEBitmap b(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), PixelFormat::BGR24);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      b.RGBRow(static_cast<int>(y))[x] = Grey(rows[y][x]);
  return b;
}

// 6 x 2 with Z = 3: e = 2, the reduced copy is columns 0, 2, 4 of row 0: 100, 100, 200.
// k = tan 20 = 0.36397, L = 23.2031; every r between 100 and 200 is clamped to -+L.
//   E0 = -(L / 2) / (L (1e-6 + 1 + 1/2)) = -0.3333331, E1 = -L / (L (1 + 1e-6 + 1)) = -0.4999998,
//   E2 = L (1/2 + 1) / (L (1/2 + 1 + 1e-6)) = 0.9999993;
//   g = 255 / 1.4999991 = 170.0001: equalised 28 (Round(28.33)), 0, 255.
// The two reduced pixels of value 100 have different equalised values (28 and 0): the first one
// found, 28, must win both the upper and the lower match.
TEST(AutoEqualizeCases, FirstFoundWinsATie) {
  TIEBitmap b = GreyImage({{100, 150, 100, 50, 200, 250}, {0, 100, 120, 199, 201, 255}});
  AutoEqualize(b, 3, 20, 25, 2);
  const std::vector<std::vector<int>> want = {
      // 150: (150 - 100)(255 - 28) / 100 + 28 = 141.5 -> 142 (with the second 100: 127.5 -> 128);
      // 50: no lower match, 50 * 28 / 100 = 14; 250: no upper match, 255.
      {28, 142, 28, 14, 255, 255},
      // 120: 20 * 227 / 100 + 28 = 73.4; 199: 99 * 227 / 100 + 28 = 252.73;
      // 201: upper 255 / 255, lower 200 / 255 -> 255.
      {0, 28, 73, 253, 255, 255},
  };
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(b.RGBRow(y)[x], Grey(want[y][x])) << x << "," << y;
}

// 7 x 6 with Z = 3 and N = 1: e = 2, a 3 x 3 copy of columns 0, 2, 4 and rows 0, 2, 4:
//   row 0: 10 10 10; rows 1 and 2: 200 200 200.
// Every r is 0 or -+L, so E = +-(sum of 1/d over the other value) / (sum of 1/d over all):
//   (0,0): -(1 + 1/sqrt2 + 1/sqrt5 + 1/2 + 1/sqrt5 + 1/sqrt8) / (that + 1 + 1/2) = -0.69728 (min)
//   (0,1): -0.65569;  (1,0): (1 + 1/sqrt2 + 1/sqrt5) / 5.80866 = 0.37088 (max);  (1,1): 0.35355;
//   (2,0): (1/2 + 1/sqrt5 + 1/sqrt8) / 4.95510 = 0.26251.
// Equalised: (0,0) 0, (0,1) Round(255 * 0.04159 / 1.06816) = 10, (1,0) 255, (2,0) 229.
// The full image's rows map to reduced rows by the horizontal ratio 7/3 (not 6/3).
TEST(AutoEqualizeCases, TransferNeighbourhood) {
  std::vector<std::vector<int>> rows(6, std::vector<int>(7, 200));
  rows[0].assign(7, 10);
  rows[1].assign(7, 10);
  for (int y = 2; y < 6; ++y) rows[static_cast<size_t>(y)][1] = 10;  // column 1 is not sampled
  TIEBitmap b = GreyImage(rows);
  AutoEqualize(b, 3, 20, 25, 1);
  const struct {
    int x, y, expected;
  } cases[] = {
      // y0 = Trunc(4 / (7/3)) = 1: rows 0..2 include the 10 at (0,0) -> its value 0. (With the
      // vertical ratio y0 would be 2 and the answer 10 * 255 / 200 = 12.75 -> 13.)
      {1, 4, 0},
      // y0 = Trunc(5 / (7/3)) = 2: rows 1..2 hold only 200s: 10 * 255 / 200 = 12.75 -> 13.
      {1, 5, 13},
      // Value 200 in rows 0..2: the first 200 in scan order is (1,0) with 255, not (2,0) with 229.
      {0, 4, 255},
      // x0 = Trunc(6 / (7/3)) = 2, N = 1: columns 1..2, so the first 10 is (0,1) with 10.
      {6, 0, 10},
      {0, 0, 0},  // columns 0..1: (0,0)
  };
  for (const auto& c : cases) EXPECT_EQ(b.RGBRow(c.y)[c.x], Grey(c.expected)) << c.x << "," << c.y;
}

// The record's quality q gives Z = (q + 3)^2 and N = max(1, q div 2), with q = max(1, quality).
TEST(AutoEqualizeCases, DispatchSizes) {
  // 100 x 6: e = 6 for Z = 16, 2 for Z = 49 and 1 for Z = 81; the copies stay small.
  const TIEBitmap src = test::Noise(100, 6, 11);
  const struct {
    int quality, Z, N;
  } cases[] = {{-3, 16, 1}, {0, 16, 1}, {1, 16, 1}, {4, 49, 2}, {6, 81, 3}};
  for (const auto& c : cases) {
    TIEBitmap viaRecord = src, direct = src;
    EXPECT_TRUE(AutoEnhance(viaRecord, 7 /* any other method number */, 20, 25, c.quality, 0.35,
                            80));
    AutoEqualize(direct, c.Z, 20, 25, c.N);
    EXPECT_TRUE(viaRecord.SamePixels(direct)) << c.quality;
  }
}

TEST(AutoWhiteBalanceCases, BandsAndTruncation) {
  const struct {
    const char* what;
    std::vector<TRGB> in, out;
  } cases[] = {
      // (210, 230, 230): green and blue tie for the maximum, green wins: H = (1 + 2) / 6 = 0.5
      // exactly, S = 20 / 70 = 0.286, L = 0.863: on the bound of the band 0.35..0.5, which
      // belongs to the band. Only the grey 240 counts: factors 255 / 240 = 1.0625.
      // 210 * 1.0625 = 223.125, 230 * 1.0625 = 244.375.
      {"hue 0.5 is in a band",
       {Px(210, 230, 230), Px(240, 240, 240)},
       {Px(223, 244, 244), Px(255, 255, 255)}},
      // (230, 212, 210): H = (2/20) / 6 = 0.0167, inside 0.01..0.04: not counted.
      // (230, 211, 210): H = (1/20) / 6 = 0.0083, below the band, S 0.286, L 0.863: counted alone.
      // Factors 255/230, 255/211, 255/210; blue 210 * (255 / 210) is 254.99999999999997 in
      // double, truncated to 254. Grey 100: 110.87, 120.85, 121.43.
      {"hue 0.0083 counts, 0.0167 does not",
       {Px(230, 211, 210), Px(230, 212, 210), Grey(100)},
       {Px(255, 255, 254), Px(255, 255, 254), Px(110, 120, 121)}},
  };
  for (const auto& c : cases) {
    TIEBitmap b = test::RowOf(c.in);
    AutoWhiteBalance(b);
    for (size_t i = 0; i < c.out.size(); ++i)
      EXPECT_EQ(b.RGBRow(0)[i], c.out[i]) << c.what << " pixel " << i;
  }
}

// The tone mapping written out step by step, one line at a time (the recursive filter of a line
// is checked on its own in test_auto_enhance.cpp): padding 8 on the left and at the bottom,
// luminance planes, blur by rows then columns with the half mean added in the column pass,
// the two compressions, the P and Q tables and the saturation factor taken directly.
TIEBitmap ToneMapReference(const TIEBitmap& src, double gamma, int saturation) {
  const int w = src.Width(), h = src.Height(), pw = w + 8, ph = h + 8;
  using Planef = std::vector<float>;
  Planef Y(static_cast<size_t>(pw) * ph, 0.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TRGB p = src.RGBRow(y)[x];
      const int l = ClampByte(Trunc(0.299 * p.r + 0.587 * p.g + 0.114 * p.b));
      Y[static_cast<size_t>(y) * pw + x + 8] = static_cast<float>(l / 255.0);
    }
  const auto halfMean = [&](const Planef& p) {
    double total = 0;  // row sums added in row order
    for (int y = 0; y < ph; ++y) {
      double s = 0;
      for (int x = 0; x < pw; ++x) s += p[static_cast<size_t>(y) * pw + x];
      total += s;
    }
    return total / (static_cast<double>(pw) * ph) * 0.5;
  };
  const auto blur = [&](const Planef& in, double sigma) {
    const RecursiveGaussian g = MakeRecursiveGaussian(sigma);
    const double offset = halfMean(in);
    Planef rowsDone(in.size()), out(in.size());
    std::vector<double> work(static_cast<size_t>(std::max(pw, ph)));
    for (int y = 0; y < ph; ++y)
      RecursiveGaussianLine(g, &in[static_cast<size_t>(y) * pw], 1,
                            &rowsDone[static_cast<size_t>(y) * pw], 1, static_cast<size_t>(pw), 0.0,
                            work.data());
    for (int x = 0; x < pw; ++x)
      RecursiveGaussianLine(g, &rowsDone[static_cast<size_t>(x)], static_cast<size_t>(pw),
                            &out[static_cast<size_t>(x)], static_cast<size_t>(pw),
                            static_cast<size_t>(ph), offset, work.data());
    return out;
  };
  const auto compress = [&](const Planef& y, const Planef& blurred) {
    Planef out(y.size());
    for (size_t i = 0; i < y.size(); ++i) {
      const double den = static_cast<double>(y[i]) + blurred[i];
      out[i] = den > 0 ? static_cast<float>((blurred[i] + 1.0) * y[i] / den) : 0.0f;
    }
    return out;
  };
  const Planef Y1 = compress(Y, blur(Y, 3.0));
  const Planef Y2 = compress(Y1, blur(Y1, 1.5));
  int P[256], Q[256];
  for (int i = 0; i < 256; ++i) {
    P[i] = ClampByte(Round(255.0 * std::pow(i / 255.0, 1 / 2.2)));
    Q[i] = ClampByte(Round(255.0 * std::pow(i / 255.0, 1 / gamma)));
  }
  P[0] = 1;
  const double d = saturation / 100.0;
  TIEBitmap out = src;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * pw + x + 8;
      const double c = Y2[i] * 255.0 / P[Trunc(Y[i] * 255.0)];
      TRGB& p = out.RGBRow(y)[x];
      const auto map = [&](uint8_t v) {
        return Q[std::clamp(Trunc(P[v] * c), 0, 255)];
      };
      const double R = map(p.r), G = map(p.g), B = map(p.b);
      const double lum = 0.3 * R + 0.59 * G + 0.11 * B;
      p.r = ClampByte(Round((0.7 * R - 0.59 * G - 0.11 * B) * d + lum));
      p.g = ClampByte(Round((-0.3 * R + 0.41 * G - 0.11 * B) * d + lum));
      p.b = ClampByte(Round((-0.3 * R - 0.59 * G + 0.89 * B) * d + lum));
    }
  return out;
}

TEST(AutoToneMapCases, MatchesTheStepByStepTranscription) {
  const struct {
    int w, h;
    double gamma;
    int saturation;
  } cases[] = {{23, 17, 0.35, 80}, {40, 9, 1.0, 100}, {1, 1, 0.5, 150}, {70, 45, 0.35, 80}};
  for (const auto& c : cases) {
    const TIEBitmap src = test::RandomImage(c.w, c.h, static_cast<uint32_t>(c.w * 31 + c.h));
    TIEBitmap got = src;
    AutoToneMap(got, c.gamma, c.saturation);
    EXPECT_TRUE(got.SamePixels(ToneMapReference(src, c.gamma, c.saturation)))
        << c.w << " x " << c.h;
  }
}

}  // namespace
}  // namespace vantrel
