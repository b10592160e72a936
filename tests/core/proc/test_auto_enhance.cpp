#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/proc/auto_enhance.h"
#include "core/proc/recursive_gaussian.h"
#include "core/util/error.h"
#include "core/util/parallel.h"
#include "proc_test_util.h"

namespace vantrel {
namespace {

using test::Px;

TRGB Grey(int v) { return Px(v, v, v); }

// Method 0 worked by hand on a 6 x 2 photo reduced with Z = 3 (e = 2, a 3 x 1 copy of columns
// 0, 2, 4 of row 0: 100, 120, 200). k = tan 20 = 0.363970, L = 23.2031.
//   E = -0.542484, -0.343137, 0.999999 -> stretched 0, Round(32.955) = 33, 255.
// Every full pixel sees all three reduced pixels (N = 2): value v between two of them is
// (v - b)(A - B) / (a - b) + B.
TEST(AutoEqualize, WorkedExample) {
  const int row0[6] = {100, 110, 120, 160, 200, 250};
  const int row1[6] = {90, 130, 100, 205, 0, 255};
  TIEBitmap b(6, 2, PixelFormat::BGR24);
  for (int x = 0; x < 6; ++x) {
    b.RGBRow(0)[x] = Grey(row0[x]);
    b.RGBRow(1)[x] = Grey(row1[x]);
  }
  AutoEqualize(b, 3, 20, 25, 2);
  const int want0[6] = {0, 16 /* 16.5, halves to even */, 33, 144, 255, 255};
  const int want1[6] = {0, 61 /* 60.75 */, 0, 255, 0, 255};
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(b.RGBRow(0)[x], Grey(want0[x])) << x;
    EXPECT_EQ(b.RGBRow(1)[x], Grey(want1[x])) << x;
  }
}

TEST(AutoEqualize, SingleColourTurnsBlack) {
  TIEBitmap b(63, 20, PixelFormat::BGR24);  // 63 wide: e = 1, the copy is the photo itself
  b.Fill(Px(100, 150, 200));
  AutoEnhance(b, 0, 20, 25, 5, 0.35, 80);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 63; ++x) ASSERT_EQ(b.RGBRow(y)[x], TRGB{});
}

TEST(AutoEqualize, ChannelsAreIndependentAndThreadsChangeNothing) {
  const TIEBitmap src = test::Noise(200, 150, 3);
  TIEBitmap one = src, many = src;
  SetMaxParallelism(1);
  AutoEnhance(one, 0, 20, 25, 1, 0.35, 80);  // quality 1: a 16 x 12 copy, N = 1
  SetMaxParallelism(0);
  AutoEnhance(many, -1, 20, 25, 1, 0.35, 80);  // -1 is method 0 too
  EXPECT_TRUE(one.SamePixels(many));
  EXPECT_EQ(one.Width(), 200);
  EXPECT_FALSE(one.SamePixels(src));
}

// Method 4: two near-white pixels (hue 0.083, S 0.154 and 0.182, L 0.745 and 0.784) average
// red 205, green 195, blue 185: factors 1.24390, 1.30769, 1.37838.
TEST(AutoWhiteBalance, WorkedExample) {
  TIEBitmap b = test::RowOf({Px(200, 190, 180), Px(210, 200, 190), Px(100, 50, 20),
                             Px(180, 200, 190) /* hue 0.417: excluded band */});
  AutoWhiteBalance(b);
  EXPECT_EQ(b.RGBRow(0)[0], Px(248, 248, 248));  // 248.78, 248.46, 248.11
  EXPECT_EQ(b.RGBRow(0)[1], Px(255, 255, 255));
  EXPECT_EQ(b.RGBRow(0)[2], Px(124, 65, 27));  // 124.39, 65.38, 27.57
  EXPECT_EQ(b.RGBRow(0)[3], Px(223, 255, 255));
}

TEST(AutoWhiteBalance, NoNearWhitePixelLeavesTheImage) {
  const TIEBitmap src = test::RowOf({Px(10, 20, 30), Px(250, 250, 180) /* S too high */,
                                     Px(180, 200, 190) /* excluded hue */, Px(150, 150, 150)});
  TIEBitmap b = src;
  AutoEnhance(b, 4, 0, 0, 0, 0, 0);
  EXPECT_TRUE(b.SamePixels(src));
}

TEST(AutoToneMap, RefusesANonPositiveGamma) {
  for (double gamma : {0.0, -1.0, std::nan("")}) {
    TIEBitmap b = test::Noise(4, 4);
    try {
      AutoToneMap(b, gamma, 80);
      ADD_FAILURE() << gamma;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Invalid Gamma value");
    }
  }
}

TEST(AutoToneMap, KeepsTheSizeAndBlackStaysBlack) {
  TIEBitmap black(30, 20, PixelFormat::BGR24);
  black.Fill(clBlack);
  const TIEBitmap before = black;
  AutoEnhance(black, 1, 20, 25, 5, 0.35, 80);  // Y = 0 everywhere: Y1 = Y2 = 0, Q[0] = 0
  EXPECT_TRUE(black.SamePixels(before));
  TIEBitmap photo = test::Noise(57, 33);
  photo.AddAlpha(77);
  AutoToneMap(photo, 0.35, 80);
  EXPECT_EQ(photo.Width(), 57);
  EXPECT_EQ(photo.Height(), 33);
  EXPECT_EQ(photo.AlphaLine(5)[5], 77);
}

TEST(AutoToneMap, ThreadsChangeNothing) {
  const TIEBitmap src = test::Noise(300, 211, 8);
  TIEBitmap one = src, many = src;
  SetMaxParallelism(1);
  AutoToneMap(one, 0.35, 80);
  SetMaxParallelism(0);
  AutoToneMap(many, 0.35, 80);
  EXPECT_TRUE(one.SamePixels(many));
}

TEST(AutoEnhance, MethodsTwoAndThreeAreNotProvided) {
  const TIEBitmap src = test::Noise(9, 9);
  for (int method : {2, 3}) {
    TIEBitmap b = src;
    EXPECT_FALSE(AutoEnhance(b, method, 20, 25, 5, 0.35, 80));
    EXPECT_TRUE(b.SamePixels(src));
  }
}

TEST(RecursiveGaussian, Coefficients) {
  for (double sigma : {1.5, 3.0, 5.0}) {
    const RecursiveGaussian g = MakeRecursiveGaussian(sigma);
    EXPECT_NEAR(1 - g.a1 - g.a2 - g.a3, std::sqrt(g.B), 1e-12) << sigma;
  }
  // sigma 3: q = -0.2568 + 1.7352 + 0.5049 = 1.9833.
  const double q = 1.9833, m0 = 1.16680, m1 = 1.10783, m2 = 1.40586;
  const double b0 = (m0 + q) * (m1 * m1 + m2 * m2 + 2 * m1 * q + q * q);
  EXPECT_NEAR(MakeRecursiveGaussian(3.0).a3, q * q * q / b0, 1e-12);
}

// A constant line comes out unchanged: both passes start in their steady state.
TEST(RecursiveGaussian, ConstantLineStaysConstant) {
  const RecursiveGaussian g = MakeRecursiveGaussian(3.0);
  std::vector<float> in(40, 0.625f), out(40);
  std::vector<double> work(40);
  RecursiveGaussianLine(g, in.data(), 1, out.data(), 1, 40, 0.0, work.data());
  for (float v : out) EXPECT_NEAR(v, 0.625f, 1e-6f);
  RecursiveGaussianLine(g, in.data(), 1, out.data(), 1, 40, 0.25, work.data());
  for (float v : out) EXPECT_NEAR(v, 0.875f, 1e-6f);
}

// The boundary matrix must give what the anti-causal pass would reach if the last input went on
// for ever (its last output and the two beyond the end): compare with a long explicit extension.
TEST(RecursiveGaussian, TriggsSdikaMatchesALongExtension) {
  for (double sigma : {1.5, 3.0}) {
    const RecursiveGaussian g = MakeRecursiveGaussian(sigma);
    const std::vector<double> x = {0.1, 0.9, 0.3, 0.75, 0.2, 0.6, 0.05, 0.8, 0.4, 0.55};
    const size_t n = x.size(), ext = 4000;
    std::vector<double> w(n + ext);
    double p1 = x[0] / std::sqrt(g.B), p2 = p1, p3 = p1;
    for (size_t i = 0; i < n + ext; ++i) {
      const double xi = i < n ? x[i] : x[n - 1];
      w[i] = xi + g.a1 * p1 + g.a2 * p2 + g.a3 * p3;
      p3 = p2;
      p2 = p1;
      p1 = w[i];
    }
    // Start the anti-causal pass far out in its steady state and run it back.
    const double steady = x[n - 1];
    double q1 = steady, q2 = steady, q3 = steady;
    std::vector<double> y(n + ext);
    for (size_t i = n + ext; i-- > 0;) {
      y[i] = g.B * w[i] + g.a1 * q1 + g.a2 * q2 + g.a3 * q3;
      q3 = q2;
      q2 = q1;
      q1 = y[i];
    }
    const double wLast[3] = {w[n - 1], w[n - 2], w[n - 3]};
    double yLast[3];
    TriggsSdikaEnd(g, wLast, x[n - 1], yLast);
    EXPECT_NEAR(yLast[0], y[n - 1], 1e-9) << sigma;
    EXPECT_NEAR(yLast[1], y[n], 1e-9) << sigma;  // one and two beyond the end
    EXPECT_NEAR(yLast[2], y[n + 1], 1e-9) << sigma;
    // And the whole line filter agrees with the extended one (to single precision).
    std::vector<float> in(x.begin(), x.end()), out(n);
    std::vector<double> work(n);
    RecursiveGaussianLine(g, in.data(), 1, out.data(), 1, n, 0.0, work.data());
    for (size_t i = 0; i < n; ++i) EXPECT_NEAR(out[i], y[i], 1e-6) << sigma << " at " << i;
  }
}

// Interleaving lines changes nothing: every lane is the single-line filter, bit for bit.
TEST(RecursiveGaussian, LanesEqualSingleLines) {
  const RecursiveGaussian g = MakeRecursiveGaussian(3.0);
  const size_t n = 37, lanes = 5;
  std::vector<float> plane(n * lanes);
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<float>((i * 7919) % 256) / 255.0f;
  std::vector<float> byLines(plane.size()), byLanes(plane.size());
  std::vector<double> work(n * lanes);
  for (size_t l = 0; l < lanes; ++l)  // lane l is column l of an n x lanes plane
    RecursiveGaussianLine(g, plane.data() + l, lanes, byLines.data() + l, lanes, n, 0.125,
                          work.data());
  RecursiveGaussianLanes(g, plane.data(), lanes, 1, byLanes.data(), lanes, 1, n,
                         static_cast<int>(lanes), 0.125, work.data());
  EXPECT_EQ(byLines, byLanes);
}

}  // namespace
}  // namespace vantrel
