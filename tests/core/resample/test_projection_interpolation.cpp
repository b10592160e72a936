// Projections to 1 bit and the interpolating path, against values worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/resample/resample.h"

namespace vantrel {
namespace {

bool White(const TIEBitmap& b, int x, int y) { return (b.ScanLine(y)[x >> 3] & (0x80 >> (x & 7))) != 0; }

TEST(Projection, BlockRuleOnAnEightByEightImage) {
  // 8x8 -> 4x4: m = 0 2 4 6, f = 2. Target column x covers m[x-1]..m[x] (0 alone for x = 0),
  // so source column 4 is in target columns 2 and 3, column 3 only in 2, column 7 in none; rows
  // likewise.
  const struct {
    int px, py;
    std::vector<std::pair<int, int>> ink;
  } cases[] = {
      {3, 5, {{2, 3}}},
      {4, 4, {{2, 2}, {3, 2}, {2, 3}, {3, 3}}},
      {0, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {7, 7, {}},
  };
  for (bool blackOnWhite : {true, false}) {
    for (const auto& c : cases) {
      TIEBitmap src(8, 8, PixelFormat::BGR24);
      src.Fill(blackOnWhite ? clWhite : clBlack);
      src.RGBRow(c.py)[c.px] = blackOnWhite ? CreateRGB(127, 127, 127) : CreateRGB(129, 129, 129);
      TIEBitmap dst;
      ResampleTo(src, dst, 4, 4, blackOnWhite ? rfProjectBW : rfProjectWB);
      ASSERT_EQ(dst.Format(), PixelFormat::BW1);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          bool ink = false;
          for (const auto& [ix, iy] : c.ink) ink = ink || (ix == x && iy == y);
          EXPECT_EQ(White(dst, x, y), blackOnWhite ? !ink : ink)
              << (blackOnWhite ? "BW" : "WB") << " pixel " << c.px << "," << c.py << " target " << x
              << "," << y;
        }
    }
  }
}

TEST(Projection, BlocksOfAThirdRatioTruncate) {
  // 5 -> 3: m = trunc(5/3 * x) = 0, 1, 3 and f = 5/3 gives the same row bounds
  // (trunc(0), trunc(5/3) = 1, trunc(10/3) = 3). Target 0 is source 0 alone, target 1 is 0..1,
  // target 2 is 1..3; source 4 falls in no block.
  const std::vector<int> targetsOf[5] = {{0, 1}, {1, 2}, {2}, {2}, {}};
  for (bool vertical : {false, true}) {
    for (bool blackOnWhite : {true, false}) {
      for (int p = 0; p < 5; ++p) {
        TIEBitmap src(vertical ? 1 : 5, vertical ? 5 : 1, PixelFormat::BGR24);
        src.Fill(blackOnWhite ? clWhite : clBlack);
        const TRGB dot = blackOnWhite ? CreateRGB(0, 0, 0) : CreateRGB(255, 255, 255);
        src.RGBRow(vertical ? p : 0)[vertical ? 0 : p] = dot;
        TIEBitmap dst;
        ResampleTo(src, dst, vertical ? 1 : 3, vertical ? 3 : 1,
                   blackOnWhite ? rfProjectBW : rfProjectWB);
        for (int t = 0; t < 3; ++t) {
          const auto& ts = targetsOf[p];
          const bool ink = std::find(ts.begin(), ts.end(), t) != ts.end();
          const bool white = vertical ? White(dst, 0, t) : White(dst, t, 0);
          EXPECT_EQ(white, blackOnWhite ? !ink : ink)
              << (vertical ? "rows" : "columns") << " source " << p << " target " << t;
        }
      }
    }
  }
}

TEST(Projection, InkNeedsAllThreeChannelsPastTheThreshold) {
  const struct {
    TRGB p;
    bool blackOnWhite;
    bool ink;
  } cases[] = {{CreateRGB(127, 127, 127), true, true}, {CreateRGB(128, 0, 0), true, false},
               {CreateRGB(0, 0, 128), true, false},    {CreateRGB(129, 129, 129), false, true},
               {CreateRGB(255, 255, 128), false, false}};
  for (const auto& c : cases) {
    TIEBitmap src(2, 2, PixelFormat::BGR24);
    src.Fill(c.blackOnWhite ? clWhite : clBlack);
    src.RGBRow(0)[0] = c.p;
    TIEBitmap dst;
    ResampleTo(src, dst, 1, 1, c.blackOnWhite ? rfProjectBW : rfProjectWB);
    EXPECT_EQ(White(dst, 0, 0), c.blackOnWhite ? !c.ink : c.ink);
  }
}

TEST(Projection, GraySourcesUseFastLinearAndOneBitSourcesProject) {
  TIEBitmap gray(4, 1, PixelFormat::Gray8);
  const uint8_t v[] = {0, 9, 20, 30};
  std::copy(v, v + 4, gray.ScanLine(0));
  TIEBitmap dst;
  ResampleTo(gray, dst, 2, 1, rfProjectBW);
  ASSERT_EQ(dst.Format(), PixelFormat::Gray8);
  EXPECT_EQ(dst.ScanLine(0)[0], 9);   // (0 + 9 + 20) / 3
  EXPECT_EQ(dst.ScanLine(0)[1], 20);  // the last column averages pixel 2 alone
  TIEBitmap bw(8, 8, PixelFormat::BW1);
  bw.Fill(clWhite);
  bw.SetPixel(4, 4, CreateRGB(0, 0, 0));
  ResampleTo(bw, dst, 4, 4, rfProjectBW);
  ASSERT_EQ(dst.Format(), PixelFormat::BW1);
  EXPECT_FALSE(White(dst, 3, 3));
  EXPECT_TRUE(White(dst, 1, 1));
}

std::vector<int> RowOf(const TIEBitmap& b) {
  std::vector<int> v;
  for (int x = 0; x < b.Width(); ++x) v.push_back(b.RGBRow(0)[x].g);
  return v;
}

TIEBitmap Row24(const std::vector<int>& v) {
  TIEBitmap b(static_cast<int>(v.size()), 1, PixelFormat::BGR24);
  for (size_t i = 0; i < v.size(); ++i) b.RGBRow(0)[i] = TRGB{0, static_cast<uint8_t>(v[i]), 0};
  return b;
}

TEST(Interpolation, WorkedRows) {
  const struct {
    const char* why;
    TResampleFilter filter;
    std::vector<int> in;
    int out;
    std::vector<int> expected;
  } cases[] = {
      // Aligned centres -0.25, 0.25, 0.75, 1.25; 12.5 and 17.5 round to even.
      {"bilinear doubling", rfBilinear, {10, 20}, 4, {10, 12, 18, 20}},
      // Covered lengths: [0, 1.5) = p0 + p1 / 2, [1.5, 3) = p1 / 2 + p2, divided by 1.5.
      {"area shrink 3 -> 2", rfBilinear, {0, 90, 30}, 2, {30, 50}},
      {"area halving", rfBicubic, {10, 20, 30, 41}, 2, {15, 36}},
      // a = -1 weights at t = 0.25: -0.140625, 0.890625, 0.296875, -0.046875 (and mirrored at
      // t = 0.75); overshoot above 100 stays, undershoot below 0 clamps.
      {"bicubic doubling", rfBicubic, {0, 0, 100, 100}, 8, {0, 0, 0, 25, 75, 114, 105, 100}},
  };
  for (const auto& c : cases) {
    TIEBitmap dst;
    ResampleTo(Row24(c.in), dst, c.out, 1, c.filter);
    EXPECT_EQ(RowOf(dst), c.expected) << c.why;
  }
}

TEST(Interpolation, AreaShrinkDividesByTheProductOfBothRatios) {
  // 3x3 -> 2x2, both ratios 1.5: every target block covers half of the centre pixel in each
  // direction, 90 * 0.5 * 0.5 / (1.5 * 1.5) = 10; a corner pixel lies in one block wholly:
  // 45 * 1 * 1 / 2.25 = 20.
  for (TResampleFilter filter : {rfBilinear, rfBicubic}) {
    for (PixelFormat format : {PixelFormat::Gray8, PixelFormat::BGR24, PixelFormat::BGRX32}) {
      TIEBitmap src(3, 3, format);
      src.Fill(clBlack);
      src.SetPixel(1, 1, CreateRGB(90, 90, 90));
      src.SetPixel(2, 2, CreateRGB(45, 45, 45));
      TIEBitmap dst;
      ResampleTo(src, dst, 2, 2, filter);
      ASSERT_EQ(dst.Format(), format);
      EXPECT_EQ(dst.GetPixel(0, 0), CreateRGB(10, 10, 10)) << PixelFormatName(format);
      EXPECT_EQ(dst.GetPixel(1, 0), CreateRGB(10, 10, 10)) << PixelFormatName(format);
      EXPECT_EQ(dst.GetPixel(1, 1), CreateRGB(30, 30, 30)) << PixelFormatName(format);
    }
  }
}

TEST(Interpolation, AlphaWeightsTheColour) {
  TIEBitmap src = Row24({200, 0});
  src.AddAlpha();
  src.AlphaLine(0)[0] = 255;
  src.AlphaLine(0)[1] = 0;
  TIEBitmap dst;
  ResampleTo(src, dst, 1, 1, rfBilinear);
  EXPECT_EQ(dst.RGBRow(0)[0].g, 200);  // the transparent pixel adds nothing
  EXPECT_EQ(dst.AlphaLine(0)[0], 128);  // 127.5 rounds to even
  src.AlphaLine(0)[0] = 0;
  ResampleTo(src, dst, 1, 1, rfBilinear);
  EXPECT_EQ(dst.RGBRow(0)[0].g, 100);  // all transparent: the plain mean
}

TEST(Interpolation, SixteenBitAndFormatsKept) {
  TIEBitmap src(2, 1, PixelFormat::RGB48);
  auto* p = reinterpret_cast<uint16_t*>(src.ScanLine(0));
  const uint16_t v[] = {1000, 0, 65535, 2000, 0, 65535};
  std::copy(v, v + 6, p);
  TIEBitmap dst;
  ResampleTo(src, dst, 4, 1, rfBilinear);
  ASSERT_EQ(dst.Format(), PixelFormat::RGB48);
  const auto* q = reinterpret_cast<const uint16_t*>(dst.ScanLine(0));
  EXPECT_EQ(q[3], 1250);  // 0.75 * 1000 + 0.25 * 2000
  EXPECT_EQ(q[6], 1750);
  EXPECT_EQ(q[5], 65535);
}

}  // namespace
}  // namespace vantrel
