// Nearest neighbour, fast linear and the size rule, against values worked out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "core/resample/resample.h"

namespace vantrel {
namespace {

TIEBitmap GrayRow(const std::vector<int>& v, bool vertical = false) {
  const int n = static_cast<int>(v.size());
  TIEBitmap b(vertical ? 1 : n, vertical ? n : 1, PixelFormat::Gray8);
  for (int i = 0; i < n; ++i) *(vertical ? b.ScanLine(i) : b.ScanLine(0) + i) = static_cast<uint8_t>(v[i]);
  return b;
}

std::vector<int> Values(const TIEBitmap& b) {
  std::vector<int> v;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) v.push_back(b.ScanLine(y)[x]);
  return v;
}

TEST(FastLinear, HalvingAndDoublingInBothDirections) {
  const struct {
    std::vector<int> in;
    int out;
    std::vector<int> expected;
  } cases[] = {
      // Boxes 0-2, 2-4, 4-6, 6-8 and 8 alone; pixel 9 unused; means truncate.
      {{1, 2, 4, 8, 16, 32, 64, 128, 255, 7}, 5, {2, 9, 37, 149, 255}},
      // Column 1 maps to 0.5 -> source 0 with fraction 0.5: Round(10 + 13 * 0.5) = Round(16.5)
      // = 16 (halves to even); columns 2 and 3 repeat source pixel 1.
      {{10, 23}, 4, {10, 16, 23, 23}},
      {{10, 21}, 4, {10, 16, 21, 21}},
  };
  for (const auto& c : cases) {
    for (bool vertical : {false, true}) {
      const TIEBitmap src = GrayRow(c.in, vertical);
      TIEBitmap dst;
      ResampleTo(src, dst, vertical ? 1 : c.out, vertical ? c.out : 1, rfFastLinear);
      EXPECT_EQ(Values(dst), c.expected) << (vertical ? "vertical" : "horizontal");
    }
    // The 24-bit form applies the same rule to every channel.
    TIEBitmap rgb(static_cast<int>(c.in.size()), 1, PixelFormat::BGR24);
    for (size_t i = 0; i < c.in.size(); ++i)
      rgb.RGBRow(0)[i] = TRGB{static_cast<uint8_t>(c.in[i]), 7, static_cast<uint8_t>(c.in[i])};
    TIEBitmap out;
    ResampleTo(rgb, out, c.out, 1, rfFastLinear);
    ASSERT_EQ(out.Format(), PixelFormat::BGR24);
    for (int i = 0; i < c.out; ++i) {
      EXPECT_EQ(out.RGBRow(0)[i].b, c.expected[static_cast<size_t>(i)]);
      EXPECT_EQ(out.RGBRow(0)[i].g, 7);
      EXPECT_EQ(out.RGBRow(0)[i].r, c.expected[static_cast<size_t>(i)]);
    }
  }
  // 16-bit: (1000 + 2001 + 3000) / 3 = 2000 (truncated), Round(1000 + 1001 * 0.5) = 1500.
  const struct {
    std::vector<int> in;
    int out;
    std::vector<int> expected;
  } wide[] = {{{1000, 2001, 3000, 60000}, 2, {2000, 3000}}, {{1000, 2001}, 4, {1000, 1500, 2001, 2001}}};
  for (const auto& c : wide) {
    TIEBitmap g16(static_cast<int>(c.in.size()), 1, PixelFormat::Gray16);
    for (size_t i = 0; i < c.in.size(); ++i)
      reinterpret_cast<uint16_t*>(g16.ScanLine(0))[i] = static_cast<uint16_t>(c.in[i]);
    TIEBitmap out16;
    ResampleTo(g16, out16, c.out, 1, rfFastLinear);
    ASSERT_EQ(out16.Format(), PixelFormat::Gray16);
    for (int i = 0; i < c.out; ++i)
      EXPECT_EQ(reinterpret_cast<const uint16_t*>(out16.ScanLine(0))[i], c.expected[static_cast<size_t>(i)]);
  }
}

TEST(FastLinear, SameWidthStillAveragesNeighbouringPairs) {
  // gx = 1 is not > 1, so the box rule applies: column i averages i and i + 1.
  const TIEBitmap src = GrayRow({0, 10, 21, 40}, false);
  TIEBitmap tall;
  ResampleTo(src, tall, 4, 2, rfFastLinear);
  EXPECT_EQ(Values(tall), (std::vector<int>{5, 15, 30, 40, 5, 15, 30, 40}));
}

TEST(FastLinear, TableAndRowRulesOnWorkedImages) {
  const struct {
    const char* why;
    int sw, sh;
    std::vector<int> in;
    int dw, dh;
    std::vector<int> expected;
  } cases[] = {
      // gx = 2/5: column 0 is x0 = 0, x1 = round(1 / gx + 1e-10) = round(2.5 + 1e-10) = 3;
      // column 1 is x0 = Round(2.5) = 2 (to even), x1 = 3 likewise. Means (0 + 0 + 0 + 240) / 4
      // and (0 + 240) / 2; the nudge lets the half round up.
      {"the column nudge", 5, 1, {0, 0, 0, 240, 99}, 2, 1, {60, 120}},
      // The rows have no nudge: r1 of row 0 and r0, r1 of row 1 are all Round(2.5) = 2, so row
      // 0 averages rows 0..2 and row 1 is row 2 alone.
      {"rows round halves to even", 1, 5, {0, 0, 0, 240, 99}, 1, 2, {0, 0}},
      // gx = 4/3: i / gx = 0, 0.75, 1.5, 2.25 -> x0 = 0, 1, 2, 2 with frac 0, -0.25, -0.5, 0.25.
      // Column 1 extrapolates from pixel 1 away from pixel 2: Round(100 + 20 * -0.25) = 95.
      {"a negative fraction", 3, 1, {0, 100, 120}, 4, 1, {0, 95, 120, 120}},
      // Row 0 of the buffer is 255, Round(255 + (0 - 255) * -0.25) = Round(318.75) = 319, 0, 0
      // (kept as integers, not clamped); target row 0 averages buffer rows 0..2
      // (r1 = round(1 / 0.5) = 2): 255 / 3 = 85, 319 / 3 = 106 (a clamped buffer would give 85);
      // target row 1 is row 2.
      {"the buffer is clamped only at the end", 3, 4, {255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       4, 2, {85, 106, 0, 0, 0, 0, 0, 0}},
      // gy = 1 is not > 1: row y averages rows y and y + 1 (r1 = min(y + 1, Dh - 1)), the last
      // row itself; the columns, enlarged 1 -> 2, repeat the pixel.
      {"same height still averages neighbouring rows", 1, 3, {0, 10, 21}, 2, 3,
       {5, 5, 15, 15, 21, 21}},
  };
  for (const auto& c : cases) {
    TIEBitmap src(c.sw, c.sh, PixelFormat::Gray8);
    for (int y = 0; y < c.sh; ++y)
      for (int x = 0; x < c.sw; ++x)
        src.ScanLine(y)[x] = static_cast<uint8_t>(c.in[static_cast<size_t>(y * c.sw + x)]);
    TIEBitmap dst, rgb;
    ResampleTo(src, dst, c.dw, c.dh, rfFastLinear);
    EXPECT_EQ(Values(dst), c.expected) << c.why;
    // The 24-bit form (its own box-mean code) gives every channel the same.
    ResampleTo(src.ToBGR24(), rgb, c.dw, c.dh, rfFastLinear);
    EXPECT_TRUE(rgb.SamePixels(dst.ToBGR24())) << c.why << " (24-bit)";
  }
}

TEST(Nearest, HalvingTakesEverySecondPixelInEveryFormat) {
  for (PixelFormat f : {PixelFormat::BW1, PixelFormat::Gray8, PixelFormat::Gray16,
                        PixelFormat::BGR24, PixelFormat::BGRX32, PixelFormat::RGB48}) {
    TIEBitmap src(6, 4, f);
    src.AddAlpha();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        const uint8_t v = static_cast<uint8_t>((x * 37 + y * 91) % 256);
        src.SetPixel(x, y, TRGB{v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(x * 40)});
        src.AlphaLine(y)[x] = static_cast<uint8_t>(x + 10 * y);
      }
    TIEBitmap dst;
    ResampleTo(src, dst, 3, 2, rfNone);
    ASSERT_EQ(dst.Format(), f);
    ASSERT_TRUE(dst.HasAlpha());
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(dst.GetPixel(x, y), src.GetPixel(2 * x, 2 * y)) << PixelFormatName(f);
        EXPECT_EQ(dst.AlphaLine(y)[x], src.AlphaLine(2 * y)[2 * x]);
      }
  }
}

TEST(Nearest, EnlargingRepeatsByTruncation) {
  // 3 -> 7: x * 3 / 7 truncated = 0 0 0 1 1 2 2.
  TIEBitmap dst;
  ResampleTo(GrayRow({5, 6, 7}), dst, 7, 1, rfNone);
  EXPECT_EQ(Values(dst), (std::vector<int>{5, 5, 5, 6, 6, 7, 7}));
}

TEST(ResampleSize, ZeroKeepsASideSameSizeCopiesScaleByRoundsHalvesToEven) {
  TIEBitmap src(5, 7, PixelFormat::BGR24);
  src.Fill(TColor{0x123456});
  TIEBitmap dst;
  ResampleTo(src, dst, 0, 3, rfFastLinear);
  EXPECT_EQ(dst.Width(), 5);
  EXPECT_EQ(dst.Height(), 3);
  ResampleTo(src, dst, 5, 0, rfLanczos3);
  EXPECT_TRUE(dst.SamePixels(src));

  TIEBitmap b = src;
  Resample(b, 0, 0, rfLanczos3);
  EXPECT_TRUE(b.SamePixels(src));
  Resample(b, 0.0, rfLanczos3);
  EXPECT_TRUE(b.SamePixels(src));
  Resample(b, 0.5, rfFastLinear);  // 2.5 -> 2, 3.5 -> 4
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(b.Height(), 4);

  TIEBitmap empty;
  Resample(empty, 2.0, rfFastLinear);
  EXPECT_TRUE(empty.Empty());
  ResampleTo(empty, dst, 4, 4, rfFastLinear);
  EXPECT_TRUE(dst.Empty());
}

TEST(ResampleRect, EveryFilterGivesThePixelsOfTheWholeResult) {
  for (PixelFormat f : {PixelFormat::BW1, PixelFormat::Gray8, PixelFormat::Gray16,
                        PixelFormat::BGR24, PixelFormat::RGB48}) {
    TIEBitmap src(37, 23, f);
    src.AddAlpha();
    for (int y = 0; y < src.Height(); ++y)
      for (int x = 0; x < src.Width(); ++x) {
        src.SetPixel(x, y, TRGB{static_cast<uint8_t>(x * 7 + y * 3), static_cast<uint8_t>(x * y),
                                static_cast<uint8_t>(255 - x * 5)});
        src.AlphaLine(y)[x] = static_cast<uint8_t>(x * 11 + y);
      }
    const struct {
      int w, h;
      ResampleRect r;
    } cases[] = {{11, 7, {3, 2, 5, 4}}, {100, 61, {40, 17, 33, 30}}, {80, 9, {0, 0, 80, 9}},
                 {15, 50, {14, 48, 9, 9}}};
    for (int fi = 0; fi < kResampleFilterCount; ++fi) {
      const auto filter = static_cast<TResampleFilter>(fi);
      for (const auto& c : cases) {
        TIEBitmap full, part;
        ResampleTo(src, full, c.w, c.h, filter);
        ResampleRectTo(src, part, c.w, c.h, c.r, filter);
        const TIEBitmap expected = full.Crop(c.r.x, c.r.y, c.r.width, c.r.height);
        EXPECT_TRUE(part.SamePixels(expected))
            << PixelFormatName(f) << " " << c.w << "x" << c.h << " filter " << filter;
      }
    }
  }
}

}  // namespace
}  // namespace vantrel
