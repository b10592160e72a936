// The two-pass kernel resampler against numbers worked out by hand from its rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/resample/paths.h"
#include "core/resample/resample.h"
#include "core/util/cpu.h"

namespace vantrel {
namespace {

constexpr TResampleFilter kKernels[] = {rfTriangle, rfHermite, rfBell,    rfBSpline,
                                        rfLanczos3, rfMitchell, rfNearest, rfLinear};

TEST(KernelResampler, OnePixelToThreeByThreeFillsEveryPixelWithItsColour) {
  TIEBitmap src(1, 1, PixelFormat::BGR24);
  src.RGBRow(0)[0] = CreateRGB(201, 7, 99);
  for (TResampleFilter f : kKernels) {
    TIEBitmap dst;
    ResampleTo(src, dst, 3, 3, f);
    ASSERT_EQ(dst.Format(), PixelFormat::BGR24);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(dst.RGBRow(y)[x], CreateRGB(201, 7, 99)) << ResampleFilterName(f);
  }
}

std::vector<int> Row8(const TIEBitmap& b) {
  std::vector<int> v;
  for (int x = 0; x < b.Width(); ++x) v.push_back(b.ScanLine(0)[x * (b.BitsPerPixel() / 8)]);
  return v;
}

TEST(KernelResampler, WorkedRows) {
  const struct {
    const char* why;
    TResampleFilter filter;
    std::vector<int> in;
    int out;
    std::vector<int> expected;
  } cases[] = {
      // scale 6/3 = 2; centres i/2; the ends come from the end pixels exactly, half-way
      // pixels get weights 128 + 128: (10 + 200) / 2 = 105.
      {"triangle enlargement", rfTriangle, {10, 200, 30, 90}, 7, {10, 105, 200, 115, 30, 60, 90}},
      // scale 4/8: interior weights by distance 0, 1, 3, 5 are 128, 78, -17, 3 (total 256),
      // distances 2 and 4 round to 0. Mirrored edges (-1 -> 1, 9 -> 8, 11 -> 6, 13 -> 4).
      // Centre 2: 255 * (-17 + 3) / 256 -> -13 -> 0; centre 6: 255 * 270 / 256 = 268 -> 255;
      // centre 0: 255 * 6 / 256 = 5; centre 4: 255 * 192 / 256 = 191; centre 8: 255 * 253 / 256.
      {"lanczos 3 halving clamps its lobes", rfLanczos3, {0, 0, 0, 0, 255, 255, 255, 255, 255}, 5,
       {5, 0, 191, 255, 252}},
      // The shapes of the eight kernels: a spike 0 0 255 0 enlarged 4 -> 10 (scale 9/3 = 3,
      // centre of pixel i at i/3), so pixel i is 255 * w(|i/3 - 2|) / total of its list.
      // round(256 k(d)) at d = 0, 1/3, 2/3, 1, 4/3, 5/3, 2, 7/3, 8/3:
      //   triangle, linear 256 171 85 0 ...     hermite 256 190 66 0 ...
      //   bell 192 164 89 32 4 0 ...            b-spline 171 147 95 43 13 2 0 ...
      //   lanczos 3 256 207 97 0 -37 -24 0 8 3  mitchell 228 182 88 14 -8 -6 0 ...
      //   box 256 256 0 ... (1/3 is inside (-0.5, 0.5], 2/3 is not)
      // Totals differ from 256 by rounding: bell pixel 4 (list 4 164 89) gives 255 * 89 / 257 =
      // 88, pixel 6: 255 * 192 / 256 = 191; b-spline pixel 6: 255 * 171 / 257 = 169; mitchell
      // pixel 6: 255 * 228 / 256 = 227; hermite pixel 4: 255 * 66 / 256 = 65; the negative
      // lobes of lanczos and mitchell at pixels 1..3 clamp to 0. Lanczos pixel 5 reads
      // 3 -24 97 207 -37 8 (total 254): 207; pixels 7 and 8 see the mirrored right edge (j = 4
      // is pixel 3): 255 * 207 / 251 = 210 and 255 * 97 / 235 = 105.
      {"triangle shape", rfTriangle, {0, 0, 255, 0}, 10, {0, 0, 0, 0, 84, 170, 255, 170, 84, 0}},
      {"linear shape", rfLinear, {0, 0, 255, 0}, 10, {0, 0, 0, 0, 84, 170, 255, 170, 84, 0}},
      {"hermite shape", rfHermite, {0, 0, 255, 0}, 10, {0, 0, 0, 0, 65, 189, 255, 189, 65, 0}},
      {"bell shape", rfBell, {0, 0, 255, 0}, 10, {0, 0, 3, 31, 88, 162, 191, 162, 88, 31}},
      {"b-spline shape", rfBSpline, {0, 0, 255, 0}, 10, {0, 1, 12, 42, 94, 145, 169, 145, 94, 42}},
      {"lanczos 3 shape", rfLanczos3, {0, 0, 255, 0}, 10, {0, 0, 0, 0, 97, 207, 255, 210, 105, 0}},
      {"mitchell shape", rfMitchell, {0, 0, 255, 0}, 10, {0, 0, 0, 13, 87, 181, 227, 181, 87, 13}},
      {"box shape", rfNearest, {0, 0, 255, 0}, 10, {0, 0, 0, 0, 0, 255, 255, 255, 0, 0}},
      // Box edges: scale 2, pixel 1 is centred at 0.5, where source 0 (x = 0.5) counts and
      // source 1 (x = -0.5) does not; pixel 3 likewise takes source 1.
      {"box keeps +0.5, drops -0.5", rfNearest, {10, 20, 30}, 5, {10, 10, 20, 20, 30}},
      // D = 1: scale D / S = 1/4, the one centre sits on source 0; fscale 4, width 4, weights
      // round(64 (1 - |j| / 4)) = 64 48 32 16 for |j| = 0..3; j = -1..-3 mirror onto 1..3, so
      // source 3 gets 16 + 16 of a total 64 + 96 + 64 + 32 = 256: 255 * 32 / 256 = 31.
      {"one target pixel sits on the first source pixel", rfTriangle, {0, 0, 0, 255}, 1, {31}},
      // 2 -> 1 with lanczos 3: fscale 2, width 6, weights round(128 L(j / 2)) = 128, 78 (|j| 1),
      // 0 (2), -17 (3), 0 (4), 3 (5). Mirrored then clamped: j = 3 -> 0, j = 5 -> -2 -> 0,
      // j = -3 -> 3 -> 1, j = -5 -> 5 -> 1. Source 1 gets 78 + 78 - 17 + 3 = 142:
      // 255 * 142 / 256 = 141.
      {"mirrored indices beyond the image clamp", rfLanczos3, {0, 255}, 1, {141}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const int n = static_cast<int>(c.in.size());
    TIEBitmap rgb(n, 1, PixelFormat::BGR24), gray(n, 1, PixelFormat::Gray8);
    TIEBitmap tall(1, n, PixelFormat::BGR24), bw(n, 1, PixelFormat::BW1);
    rgb.AddAlpha();
    std::fill(bw.ScanLine(0), bw.ScanLine(0) + bw.Stride(), uint8_t{0});
    for (int i = 0; i < n; ++i) {
      const auto v = static_cast<uint8_t>(c.in[static_cast<size_t>(i)]);
      rgb.RGBRow(0)[i] = TRGB{v, v, v};
      rgb.AlphaLine(0)[i] = v;
      gray.ScanLine(0)[i] = v;
      tall.RGBRow(i)[0] = TRGB{v, 0, v};
      if (v == 255) bw.ScanLine(0)[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
    }
    TIEBitmap a, g, t, b;
    ResampleTo(rgb, a, c.out, 1, c.filter);
    ResampleTo(gray, g, c.out, 1, c.filter);
    ResampleTo(tall, t, 1, c.out, c.filter);
    EXPECT_EQ(Row8(a), c.expected);
    std::vector<int> alpha(a.AlphaLine(0), a.AlphaLine(0) + c.out);
    EXPECT_EQ(alpha, c.expected) << "alpha follows with the same filter";
    EXPECT_EQ(Row8(g), c.expected) << "single-channel path";
    std::vector<int> column;
    for (int y = 0; y < c.out; ++y) column.push_back(t.RGBRow(y)[0].r);
    EXPECT_EQ(column, c.expected) << "vertical pass";
    if (c.in.front() == 0) {
      ResampleTo(bw, b, c.out, 1, c.filter);
      ASSERT_EQ(b.Format(), PixelFormat::BGR24) << "a 1-bit source gives a 24-bit target";
      EXPECT_EQ(Row8(b), c.expected);
    }
  }
}

TEST(KernelResampler, WeightsRoundHalvesToEven) {
  // Bell 2 -> 17: scale 16, pixel i centred at i/16. Pixel 1: j = -1 at 17/16 gives
  // 256 * 0.5 (17/16 - 1.5)^2 = 24.5 -> 24, j = 0 at 1/16 gives 256 (0.75 - 1/256) = 191,
  // j = 1 at -15/16 gives 40.5 -> 40; j = -1 mirrors onto source 1, which gets 64 of 255.
  // Pixel 3: 12.5 -> 12, 183, 60.5 -> 60, source 1 gets 72 of 255. Halves rounded away from
  // zero would give totals of 257 and 189, 65, 181, 73 instead.
  const struct {
    uint8_t first, second;
    int pixel1, pixel3;
  } cases[] = {{255, 0, 191, 183}, {0, 255, 64, 72}};
  for (const auto& c : cases) {
    TIEBitmap src(2, 1, PixelFormat::Gray8), dst;
    src.ScanLine(0)[0] = c.first;
    src.ScanLine(0)[1] = c.second;
    ResampleTo(src, dst, 17, 1, rfBell);
    EXPECT_EQ(dst.ScanLine(0)[1], c.pixel1);
    EXPECT_EQ(dst.ScanLine(0)[3], c.pixel3);
  }
}

TEST(KernelResampler, SixteenBitGrayUsesTheSameListsAndClampsTo16Bits) {
  TIEBitmap src(9, 1, PixelFormat::Gray16);
  auto* p = reinterpret_cast<uint16_t*>(src.ScanLine(0));
  for (int i = 0; i < 9; ++i) p[i] = i < 4 ? 0 : 65535;
  TIEBitmap dst;
  ResampleTo(src, dst, 5, 1, rfLanczos3);
  ASSERT_EQ(dst.Format(), PixelFormat::Gray16);
  const auto* q = reinterpret_cast<const uint16_t*>(dst.ScanLine(0));
  // 65535 * 6 / 256, -, 65535 * 192 / 256, clamp, 65535 * 253 / 256 (truncated).
  const int expected[] = {1535, 0, 49151, 65535, 64767};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(q[i], expected[i]) << i;
}

TEST(KernelResampler, ShrinksBeyond512To1KeepTheNearestPixelInsteadOfBlack) {
  // 1200 -> 2: fscale 1199, so every Triangle weight round(256 (1 - |x|) / 1199) is 0 and the
  // lists would be empty (total 0 -> 256, sum 0: black). The pixel at the centre stands in.
  TIEBitmap src(1200, 1, PixelFormat::Gray8);
  std::fill(src.ScanLine(0), src.ScanLine(0) + 1200, uint8_t{50});
  src.ScanLine(0)[0] = 77;
  src.ScanLine(0)[1199] = 199;
  TIEBitmap dst;
  ResampleTo(src, dst, 2, 1, rfTriangle);
  EXPECT_EQ(Row8(dst), (std::vector<int>{77, 199}));
  // At 1199:4 the weights are 0 or 1 (|centre - j| <= 124) and the lists average as defined:
  // the last one reads 1075..1323, mirrored to 1075..1199 and 1199..1076, so 199 counts twice:
  // (2 * 199 + 247 * 50) / 249 = 51.
  ResampleTo(src, dst, 5, 1, rfTriangle);
  EXPECT_EQ(Row8(dst), (std::vector<int>{50, 50, 50, 50, 51}));
}

TEST(KernelResampler, BandsStartAt65536Pixels) {
  using resample_detail::KernelBandCount;
  using resample_detail::SetKernelProcessorCountForTesting;
  SetKernelProcessorCountForTesting(8);
  EXPECT_EQ(KernelBandCount(255 * 256), 1);
  EXPECT_EQ(KernelBandCount(256 * 256), 4);
  SetKernelProcessorCountForTesting(2);
  EXPECT_EQ(KernelBandCount(256 * 256), 2);
  SetKernelProcessorCountForTesting(0);
  EXPECT_EQ(KernelBandCount(256 * 256), std::min(4, LogicalProcessorCount()));
}

TEST(KernelResampler, ProgressComesInWholeRisingPerCentsAndEndsAt100) {
  TIEBitmap src(300, 300, PixelFormat::BGR24);
  src.Fill(TColor{0x808080});
  std::vector<int> seen;
  TIEBitmap dst;
  ResampleTo(src, dst, 100, 100, rfMitchell, [&](int p) { seen.push_back(p); });
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GE(seen.front(), 0);
}

}  // namespace
}  // namespace vantrel
