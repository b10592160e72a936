#include <gtest/gtest.h>

#include <cmath>

#include "core/proc/geometry.h"
#include "core/proc/lens_kernels.h"
#include "core/proc/shear_kernels.h"
#include "core/util/cpu.h"
#include "core/util/parallel.h"
#include "proc_test_util.h"

namespace vantrel {
namespace {

using test::Px;

TRGB Grey(int v) { return Px(v, v, v); }

void ExpectRows(const TIEBitmap& b, const std::vector<std::vector<int>>& greys) {
  ASSERT_EQ(b.Height(), static_cast<int>(greys.size()));
  for (int y = 0; y < b.Height(); ++y) {
    ASSERT_EQ(b.Width(), static_cast<int>(greys[y].size()));
    for (int x = 0; x < b.Width(); ++x)
      EXPECT_EQ(b.RGBRow(y)[x], Grey(greys[y][x])) << "at " << x << "," << y;
  }
}

TEST(Geometry, MirrorBothWays) {
  const TIEBitmap src = test::Positions(5, 3);
  TIEBitmap h = src;
  Mirror(h, true);
  TIEBitmap v = src;
  Mirror(v, false);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(h.RGBRow(y)[x], src.RGBRow(y)[4 - x]);
      EXPECT_EQ(v.RGBRow(y)[x], src.RGBRow(2 - y)[x]);
    }
  Mirror(h, true);
  EXPECT_TRUE(h.SamePixels(src));
}

TEST(Geometry, QuarterTurnsMovePixelsExactly) {
  const TIEBitmap src = test::Positions(40, 30);
  TIEBitmap ccw = src;
  Rotate(ccw, 90, ierFast, clWhite);
  ASSERT_EQ(ccw.Width(), 30);
  ASSERT_EQ(ccw.Height(), 40);
  EXPECT_EQ(ccw.RGBRow(0)[0], src.RGBRow(0)[39]);  // top-right becomes top-left
  TIEBitmap cw = src;
  Rotate(cw, -90, ierBicubic, clWhite);
  EXPECT_EQ(cw.RGBRow(0)[29], src.RGBRow(0)[0]);  // top-left becomes top-right
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      EXPECT_EQ(ccw.RGBRow(39 - x)[y], src.RGBRow(y)[x]);
      EXPECT_EQ(cw.RGBRow(x)[29 - y], src.RGBRow(y)[x]);
    }
}

TEST(Geometry, FourQuarterTurnsGiveTheInputBack) {
  TIEBitmap src = test::Noise(77, 41);
  src.AddAlpha(9);
  src.AlphaLine(3)[5] = 200;
  for (bool clockwise : {false, true}) {
    TIEBitmap b = src;
    for (int i = 0; i < 4; ++i) clockwise ? QuarterTurnClockwise(b) : QuarterTurnCounterClockwise(b);
    EXPECT_TRUE(b.SamePixels(src));
  }
  TIEBitmap b = src;
  Rotate(b, 180, ierFast, clWhite);
  Rotate(b, -180, ierFast, clWhite);
  EXPECT_TRUE(b.SamePixels(src));
}

TEST(Geometry, AnglesThatQuantiseToNothing) {
  const TIEBitmap src = test::Noise(13, 7);
  for (double angle : {0.0, 0.0004, -0.0009, 360.0, -720.0}) {
    TIEBitmap b = src;
    Rotate(b, angle, ierFast, clWhite);
    EXPECT_TRUE(b.SamePixels(src)) << angle;
  }
}

TEST(Geometry, ShearSizes) {
  // 45 degrees on 4 x 2: g = 0.41421, s = 0.70711; W1 = Round(5.828) = 6, o = Round(1.414) = 1,
  // H2 = Round(7.243) = 7, k = Round(4 g = 1.657) = 2, H3 = 5, W3 = Round(5 g + 3 = 5.071) = 5.
  EXPECT_EQ(ShearRotatedSize(4, 2, 45.0), (PixelSize{5, 5}));
  // 45.001: a quarter turn (2 x 4) and -44.999: W1 = Round(4 g + 3 = 4.657) = 5,
  // o = Round(3 s = 2.121) = 2, H2 = Round(5 s + 5 = 8.536) = 9, k = Round(3 g = 1.243) = 1,
  // H3 = 5, W3 = Round(5 g + 4 = 6.071) = 6.
  EXPECT_EQ(ShearRotatedSize(4, 2, 45.001), (PixelSize{6, 5}));
  EXPECT_EQ(ShearRotatedSize(4, 2, 90.0), (PixelSize{2, 4}));
  EXPECT_EQ(ShearRotatedSize(4, 2, 0.0004), (PixelSize{4, 2}));
  TIEBitmap b = test::Noise(4, 2);
  Rotate(b, 45.001, ierFast, clWhite);
  EXPECT_EQ(b.Width(), 6);
  EXPECT_EQ(b.Height(), 5);
}

// A 2 x 1 image (black, grey 200) on white, worked through the three passes by hand.
// 10 degrees: g = tan 5 = 0.0874887, s = sin 10 = 0.173648; W1 = 3, o = 0, H2 = 3, k = 0,
// H3 = 3, W3 = 4. Weights: pass 2 columns f = 2133, 1422, 711 (+10) or 0, 711, 1422 (-10);
// pass 3 rows f = 0, 358, 716 (+10) or 1075, 716, 358 (-10); pass 1 f = 0 (+10) or 358 (-10).
TEST(Geometry, ShearRotationBytes) {
  const struct {
    double angle;
    std::vector<std::vector<int>> rows;
  } cases[] = {
      {10.0, {{133, 219, 255, 255}, {134, 226, 253, 255}, {255, 255, 255, 255}}},
      {-10.0, {{83, 150, 237, 254}, {255, 245, 251, 255}, {255, 255, 255, 255}}},
  };
  for (const auto& c : cases) {
    TIEBitmap b = test::RowOf({Grey(0), Grey(200)});
    Rotate(b, c.angle, ierFast, clWhite);
    ExpectRows(b, c.rows);
  }
}

TEST(Geometry, PositiveAnglesTurnCounterClockwise) {
  TIEBitmap b(61, 61, PixelFormat::BGR24);
  b.Fill(clBlack);
  for (int x = 50; x < 61; ++x) b.RGBRow(30)[x] = Px(255, 255, 255);  // a spoke pointing right
  Rotate(b, 30, ierFast, clBlack);
  // Find the brightest pixel right of the centre: it must lie above the centre row.
  const int cx = b.Width() / 2, cy = b.Height() / 2;
  int bestY = cy, best = -1;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = cx + 10; x < b.Width(); ++x)
      if (b.RGBRow(y)[x].r > best) best = b.RGBRow(y)[x].r, bestY = y;
  EXPECT_LT(bestY, cy - 10);
}

TEST(Geometry, ShearRotationIsTheSameOnAnyNumberOfThreads) {
  const TIEBitmap src = test::Noise(301, 157, 5);
  TIEBitmap one = src, many = src;
  SetMaxParallelism(1);
  Rotate(one, -17.3, ierFast, RGBToColor(10, 20, 30));
  SetMaxParallelism(0);
  Rotate(many, -17.3, ierFast, RGBToColor(10, 20, 30));
  EXPECT_TRUE(one.SamePixels(many));
}

TEST(Geometry, ShearVectorLoopsMatchTheScalarReference) {
  for (double angle : {3.7, -12.25, 44.9, 100.5, 0.3}) {
    TIEBitmap src = test::Noise(211, 97, 11);
    src.AddAlpha(200);
    src.AlphaLine(5)[7] = 0;
    test::ExpectSameAtEverySimdLevel(
        src, [&](TIEBitmap& b) { Rotate(b, angle, ierFast, RGBToColor(1, 99, 250)); });
    // Wide enough for several column blocks and long vector runs.
    test::ExpectSameAtEverySimdLevel(test::Noise(700, 60, 3), [&](TIEBitmap& b) {
      RotateAndCrop(b, angle, ierFast, 1.3, iecaAngledPhoto);
    });
  }
}

TEST(Geometry, RotateAndCropEqualsRotationThenCentredCut) {
  // The straightening computes only the kept window of the rotation: the same bytes as rotating
  // whole and cutting (quarter turns, residual angles of both signs, odd sizes, alpha).
  for (double angle : {1.5, -3.25, 12.0, 44.0, 91.5, -135.2, 180.0, 0.0}) {
    for (auto [w, h] : {std::pair{160, 90}, std::pair{57, 101}, std::pair{3, 2}}) {
      TIEBitmap src = test::Noise(w, h, static_cast<uint32_t>(w + h));
      src.AddAlpha(250);
      src.AlphaLine(h / 2)[w / 2] = 17;
      TIEBitmap cut = src;
      RotateAndCrop(cut, angle, ierFast, 1.3, iecaAngledPhoto);
      TIEBitmap whole = src;
      Rotate(whole, angle, ierFast, clBlack);
      const PixelSize size = AngledPhotoCropSize(w, h, angle);
      ResizeCanvasCentered(whole, std::max(1, size.width), std::max(1, size.height), clBlack);
      EXPECT_TRUE(cut.SamePixels(whole)) << angle << " " << w << "x" << h;
    }
  }
}

TEST(Geometry, ShearMixKernelsAreExactForEveryPairOfBytes) {
  // Every (previous, current) byte pair, with weights at both ends, the middle and in between;
  // the per-byte weights of the column pass cycle through other values.
  std::vector<uint8_t> prev(65536 + 37), cur(prev.size());
  for (size_t k = 0; k < prev.size(); ++k) {
    prev[k] = static_cast<uint8_t>(k >> 8);
    cur[k] = static_cast<uint8_t>(k);
  }
  std::vector<uint16_t> f(prev.size()), wf(prev.size());
  for (size_t k = 0; k < f.size(); ++k) {
    f[k] = static_cast<uint16_t>((k * 2749) % 4096);
    wf[k] = static_cast<uint16_t>(4096 - f[k]);
  }
  std::vector<shear_kernels::Kernels> vector;
  if (CpuSimdLevel() >= SimdLevel::AVX2) vector.push_back(shear_kernels::Avx2Kernels());
  if (CpuSimdLevel() >= SimdLevel::AVX512) vector.push_back(shear_kernels::Avx512Kernels());
  const shear_kernels::Kernels scalar = shear_kernels::ScalarKernels();
  std::vector<uint8_t> want(prev.size()), got(prev.size());
  for (const shear_kernels::Kernels& kern : vector) {
    for (int weight : {0, 1, 2047, 2048, 2049, 3001, 4095}) {
      scalar.mix(prev.data(), cur.data(), want.data(), want.size(), weight);
      kern.mix(prev.data(), cur.data(), got.data(), got.size(), weight);
      EXPECT_EQ(got, want) << weight;
    }
    scalar.mixEach(prev.data(), cur.data(), want.data(), want.size(), f.data(), wf.data());
    kern.mixEach(prev.data(), cur.data(), got.data(), got.size(), f.data(), wf.data());
    EXPECT_EQ(got, want);
  }
  // One hand-worked value: (1000 * 200 + 3096 * 10 + 2048) >> 12 = 233008 / 4096 = 56.9 -> 56.
  uint8_t p = 200, c = 10, out = 0;
  scalar.mix(&p, &c, &out, 1, 1000);
  EXPECT_EQ(out, 56);
}

// Runs of every length from 0 to 160 bytes at odd starts: whole registers two at a time, one,
// and the rest (scalar or under masks), each against the reference, with neighbours untouched.
TEST(Geometry, ShearMixKernelsAreExactForEveryRunLength) {
  std::vector<uint8_t> prev(200), cur(200);
  std::vector<uint16_t> f(200), wf(200);
  for (size_t k = 0; k < prev.size(); ++k) {
    prev[k] = static_cast<uint8_t>(k * 37 + 11);
    cur[k] = static_cast<uint8_t>(255 - k * 13);
    f[k] = static_cast<uint16_t>((k * 1237) % 4096);
    wf[k] = static_cast<uint16_t>(4096 - f[k]);
  }
  std::vector<shear_kernels::Kernels> vector;
  if (CpuSimdLevel() >= SimdLevel::AVX2) vector.push_back(shear_kernels::Avx2Kernels());
  if (CpuSimdLevel() >= SimdLevel::AVX512) vector.push_back(shear_kernels::Avx512Kernels());
  if (vector.empty()) GTEST_SKIP() << "no vector instruction set here";
  const shear_kernels::Kernels scalar = shear_kernels::ScalarKernels();
  for (const shear_kernels::Kernels& kern : vector)
    for (size_t at : {size_t{0}, size_t{3}})
      for (size_t n = 0; n <= 160; ++n) {
        std::vector<uint8_t> want(200, 7), got(200, 7);
        scalar.mix(&prev[at], &cur[at], &want[at], n, 3001);
        kern.mix(&prev[at], &cur[at], &got[at], n, 3001);
        EXPECT_EQ(got, want) << n;
        scalar.mixEach(&prev[at], &cur[at], &want[at], n, &f[at], &wf[at]);
        kern.mixEach(&prev[at], &cur[at], &got[at], n, &f[at], &wf[at]);
        EXPECT_EQ(got, want) << n;
      }
}

// The lens offsets of a row, vector against reference, for widths around the register sizes,
// centres inside and outside the row, and corrections so strong that offsets leave any bitmap
// (kFar) or are not numbers at all.
TEST(Geometry, LensOffsetRowsMatchTheReference) {
  std::vector<lens_kernels::RowFn> vector;
  if (CpuSimdLevel() >= SimdLevel::AVX2) vector.push_back(lens_kernels::Avx2Row());
  if (CpuSimdLevel() >= SimdLevel::AVX512) vector.push_back(lens_kernels::Avx512Row());
  if (vector.empty()) GTEST_SKIP() << "no vector instruction set here";
  const lens_kernels::RowFn scalar = lens_kernels::ScalarRow();
  const lens_kernels::Radial radials[] = {{0.01, -0.02, 0.03, 1.0, 10.5}, {0, 0, 0, 1, 7},
                                          {1e12, 0, 0, 1, 0.5}, {0, 0, 0, NAN, 3}, {-0.5, 0.25, 0, 0.9, 2.5}};
  for (const lens_kernels::RowFn row : vector)
    for (const auto& k : radials)
      for (int width : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33})
        for (int cx : {0, width / 2, width + 5})
          for (double dy : {0.0, -3.0, 12.0}) {
            std::vector<int32_t> wantX(40, 9), wantY(40, 9), gotX(40, 9), gotY(40, 9);
            scalar(k, width, cx, dy, wantX.data(), wantY.data());
            row(k, width, cx, dy, gotX.data(), gotY.data());
            EXPECT_EQ(gotX, wantX) << width << " " << cx << " " << dy;
            EXPECT_EQ(gotY, wantY) << width << " " << cx << " " << dy;
          }
  // By hand: centre 0, dy 0, m = e = 1: the offsets of x = 0, 1, 2 are 0, 1, 2 across and 0 down;
  // with e = 1.5, x = 1 gives Round(1.5) = 2 and x = 5 gives Round(7.5) = 8 (halves to even).
  std::vector<int32_t> ox(8), oy(8);
  for (const lens_kernels::RowFn row : vector) {
    row({0, 0, 0, 1.5, 1}, 8, 0, 0.0, ox.data(), oy.data());
    EXPECT_EQ(ox, (std::vector<int32_t>{0, 2, 3, 4, 6, 8, 9, 10}));
    EXPECT_EQ(oy, std::vector<int32_t>(8, 0));
  }
}

TEST(Geometry, QuarterTurnBlocksMatchThePixelLoop) {
  // Sizes with and without whole 8 x 8 blocks and 32 x 32 tiles, rows with and without padding.
  for (auto [w, h] : {std::pair{64, 48}, std::pair{77, 41}, std::pair{8, 8}, std::pair{7, 130},
                      std::pair{129, 9}, std::pair{1, 1}}) {
    TIEBitmap src = test::Noise(w, h, static_cast<uint32_t>(w * h));
    src.AddAlpha(7);
    src.AlphaLine(h - 1)[w - 1] = 99;
    test::ExpectSameAtEverySimdLevel(src, [](TIEBitmap& b) { QuarterTurnClockwise(b); });
    test::ExpectSameAtEverySimdLevel(src, [](TIEBitmap& b) { QuarterTurnCounterClockwise(b); });
  }
}

TEST(Geometry, LensVectorLoopMatchesTheScalarReference) {
  // The vector path also uses the symmetry of the four quadrants: odd and even sides, alpha.
  for (auto [w, h] : {std::pair{203, 150}, std::pair{150, 203}, std::pair{64, 64},
                      std::pair{1, 1}, std::pair{2, 3}, std::pair{9, 2}, std::pair{48, 17}}) {
    TIEBitmap src = test::Noise(w, h, 4);
    src.AddAlpha(77);
    src.AlphaLine(0)[0] = 5;
    // Intensity 0 maps every pixel onto itself, the last one of a buffer without row padding
    // (48 x 17) included.
    for (int intensity : {-100, -37, 0, 55, 100})
      test::ExpectSameAtEverySimdLevel(src, [&](TIEBitmap& b) { LensDistortion(b, intensity, 7); });
  }
}

TEST(Geometry, RotateAndCropSizes) {
  // D = cos 10 + 2 sin 10 = 1.3321 for a 2:1 shape: Trunc(1000 / D) x Trunc(500 / D).
  EXPECT_EQ(AngledPhotoCropSize(1000, 500, 10), (PixelSize{750, 375}));
  EXPECT_EQ(AngledPhotoCropSize(1000, 500, -10), (PixelSize{750, 375}));
  EXPECT_EQ(AngledPhotoCropSize(1000, 500, 370), (PixelSize{750, 375}));
  TIEBitmap b = test::Noise(1000, 500);
  RotateAndCrop(b, 10, ierFast, 1.3, iecaAngledPhoto);
  EXPECT_EQ(b.Width(), 750);
  EXPECT_EQ(b.Height(), 375);
  // The cut keeps the centre of a uniform photo free of the black corners.
  TIEBitmap grey(200, 100, PixelFormat::BGR24);
  grey.Fill(Grey(90));
  RotateAndCrop(grey, -10, ierFast, 1.3, iecaAngledPhoto);
  for (int y = 1; y + 1 < grey.Height(); ++y)
    for (int x = 1; x + 1 < grey.Width(); ++x) ASSERT_EQ(grey.RGBRow(y)[x], Grey(90)) << x << "," << y;
}

TEST(Geometry, CentredCanvasResize) {
  const TIEBitmap src = test::Positions(10, 4);
  TIEBitmap cut = src;
  ResizeCanvasCentered(cut, 6, 2, clWhite);  // (10 - 6) div 2 = 2 left, (4 - 2) div 2 = 1 top
  ASSERT_EQ(cut.Width(), 6);
  EXPECT_EQ(cut.RGBRow(0)[0], src.RGBRow(1)[2]);
  EXPECT_EQ(cut.RGBRow(1)[5], src.RGBRow(2)[7]);
  TIEBitmap grow = test::Positions(3, 3);
  ResizeCanvasCentered(grow, 6, 4, RGBToColor(1, 2, 3));  // (3 - 6) div 2 = -1: one left, two right
  ASSERT_EQ(grow.Width(), 6);
  ASSERT_EQ(grow.Height(), 4);  // (3 - 4) div 2 = 0: none on top, one at the bottom
  EXPECT_EQ(grow.RGBRow(0)[1], test::Positions(3, 3).RGBRow(0)[0]);
  EXPECT_EQ(grow.RGBRow(0)[0], Px(1, 2, 3));
  EXPECT_EQ(grow.RGBRow(0)[4], Px(1, 2, 3));
  EXPECT_EQ(grow.RGBRow(3)[2], Px(1, 2, 3));
}

TEST(Geometry, LensScaleOnlyCuts) {
  const TIEBitmap src = test::Positions(40, 30);
  TIEBitmap b = src;
  LensDistortion(b, 0, 10);  // 36 x 27, (40 - 36) div 2 = 2 columns and 1 row off the start
  ASSERT_EQ(b.Width(), 36);
  ASSERT_EQ(b.Height(), 27);
  for (int y = 0; y < 27; ++y)
    for (int x = 0; x < 36; ++x) ASSERT_EQ(b.RGBRow(y)[x], src.RGBRow(y + 1)[x + 2]);
  TIEBitmap same = src;
  LensDistortion(same, 0, 0);
  EXPECT_TRUE(same.SamePixels(src));
  LensDistortion(same, 0, 100);  // a cut to nothing cuts nothing
  EXPECT_TRUE(same.SamePixels(src));
}

// 9 x 5, centre (4, 2), R0 = 2.5, k = +-0.1.
TEST(Geometry, LensDistortionSamples) {
  const TIEBitmap src = test::Positions(9, 5);
  const TRGB black{};
  const struct {
    int intensity;
    int x, y;
    int sx, sy;  // -1: black
  } cases[] = {
      {100, 0, 0, -1, -1},  // r = 1.789, m = 1.472: x -> Round(-5.89) + 4 = -2
      {100, 1, 0, 0, 0},    // r = 1.442, m = 1.19998: (-3.6, -2.4) -> (0, 0)
      {100, 7, 0, 8, 0},
      {100, 8, 0, -1, -1},
      {100, 0, 2, -1, -1},  // r = 1.6, m = 1.3096: -5.24 -> -1
      {100, 8, 2, -1, -1},  // 5.24 -> 9, outside
      {100, 1, 2, 1, 2},    // r = 1.2, m = 1.0728: -3.22 -> -3
      {100, 1, 1, 1, 1},
      {100, 4, 2, 4, 2},
      {100, 4, 0, 4, 0},    // r = 0.8, m = 0.9512: -1.90 -> -2
      {-100, 0, 0, 2, 1},   // m = 0.5276: (-2.11, -1.06) -> (2, 1)
      {-100, 8, 4, 6, 3},
  };
  for (const auto& c : cases) {
    TIEBitmap b = src;
    LensDistortion(b, c.intensity, 0);
    ASSERT_EQ(b.Width(), 9);
    const TRGB want = c.sx < 0 ? black : src.RGBRow(c.sy)[c.sx];
    EXPECT_EQ(b.RGBRow(c.y)[c.x], want) << c.intensity << " at " << c.x << "," << c.y;
  }
}

TEST(Geometry, LensInscribedCircleStays) {
  const TIEBitmap src = test::Noise(101, 101);
  TIEBitmap b = src;
  LensDistortion(b, 100, 0);
  // On r = 1 m is exactly 1; the points where the circle meets the axes keep their pixels.
  for (auto [x, y] : {std::pair{0, 50}, {100, 50}, {50, 0}, {50, 100}})
    EXPECT_EQ(b.RGBRow(y)[x], src.RGBRow(y)[x]);
  EXPECT_EQ(b.RGBRow(0)[0], TRGB{});  // corners beyond the sampled area are black
  EXPECT_EQ(b.RGBRow(100)[100], TRGB{});
}

TEST(Geometry, CropAndExtendCases) {
  const TIEBitmap src = test::Positions(200, 100);
  TIEBitmap b = src;
  CropAndExtend(b, 10, 20, 30, 40, clWhite);
  ASSERT_EQ(b.Width(), 160);
  ASSERT_EQ(b.Height(), 40);
  EXPECT_EQ(b.RGBRow(0)[0], src.RGBRow(20)[10]);
  EXPECT_EQ(b.RGBRow(39)[159], src.RGBRow(59)[169]);

  TIEBitmap same = src;
  CropAndExtend(same, 150, 0, 60, 0, clWhite);  // the margins overlap: uncropped
  EXPECT_TRUE(same.SamePixels(src));
  CropAndExtend(same, 0, 0, 0, 0, clWhite);
  EXPECT_TRUE(same.SamePixels(src));

  TIEBitmap border = test::Positions(20, 10);
  CropAndExtend(border, -5, -5, -5, -5, clWhite);
  ASSERT_EQ(border.Width(), 30);
  ASSERT_EQ(border.Height(), 20);
  EXPECT_EQ(border.RGBRow(0)[0], Px(255, 255, 255));
  EXPECT_EQ(border.RGBRow(19)[29], Px(255, 255, 255));
  EXPECT_EQ(border.RGBRow(5)[4], Px(255, 255, 255));
  EXPECT_EQ(border.RGBRow(5)[5], test::Positions(20, 10).RGBRow(0)[0]);
  EXPECT_EQ(border.RGBRow(14)[24], test::Positions(20, 10).RGBRow(9)[19]);

  TIEBitmap mixed = test::Positions(20, 10);  // cut 4 on the right, add 3 on the left
  mixed.AddAlpha(7);
  CropAndExtend(mixed, -3, 0, 4, 0, RGBToColor(9, 8, 7));
  ASSERT_EQ(mixed.Width(), 19);
  EXPECT_EQ(mixed.RGBRow(2)[2], Px(9, 8, 7));
  EXPECT_EQ(mixed.AlphaLine(2)[2], 255);  // added borders are opaque
  EXPECT_EQ(mixed.AlphaLine(2)[3], 7);
  EXPECT_EQ(mixed.RGBRow(2)[18], test::Positions(20, 10).RGBRow(2)[15]);

  TIEBitmap tiny = test::RowOf({Px(50, 60, 70)});  // under 2 x 2: enlarged, content top left
  CropAndExtend(tiny, -2, -1, -2, -1, clWhite);
  ASSERT_EQ(tiny.Width(), 5);
  ASSERT_EQ(tiny.Height(), 3);
  EXPECT_EQ(tiny.RGBRow(0)[0], Px(50, 60, 70));
  EXPECT_EQ(tiny.RGBRow(1)[1], TRGB{});
  EXPECT_EQ(tiny.RGBRow(2)[4], TRGB{});
}

}  // namespace
}  // namespace vantrel
