// Our scaler of filters 14..18 against values worked out by hand from its rules: pixel centres
// aligned (target i sits at (i + 0.5) * S / D in source units), edges repeat the border pixel,
// weights normalised to 2^14 and applied as (sum + 2^13) >> 14, then clamped.
#include <gtest/gtest.h>

#include <vector>

#include "core/resample/resample.h"

namespace vantrel {
namespace {

TEST(Scaler, WorkedRows) {
  const struct {
    const char* why;
    TResampleFilter filter;
    std::vector<int> in;
    int out;
    std::vector<int> expected;
  } cases[] = {
      // Centres 1 and 3 (edge units): the pixel whose span holds them, 1 and 3.
      {"nearest halving", rfWICNearestNeighbor, {10, 20, 30, 40}, 2, {20, 40}},
      // Centres 0.25, 0.75, 1.25, 1.75 lie in pixels 0, 0, 1, 1.
      {"nearest doubling", rfWICNearestNeighbor, {10, 50}, 4, {10, 10, 50, 50}},
      // Sample positions -0.25, 0.25, 0.75, 1.25: 0.75 * 10 + 0.25 * 50 = 20, then 40.
      {"linear doubling", rfWICLinear, {10, 50}, 4, {10, 20, 40, 50}},
      // Halves of 2^14: (30 * 8192 + 8192) >> 14 = 15, (71 * 8192 + 8192) >> 14 = 36.
      {"Fant halving", rfWICFant, {10, 20, 30, 41}, 2, {15, 36}},
      // Covered lengths 1 and 0.5 of 1.5: weights 10923 and 5461;
      // (90 * 5461 + 8192) >> 14 = 30, (90 * 5461 + 30 * 10923 + 8192) >> 14 = 50.
      {"Fant 3 -> 2", rfWICFant, {0, 90, 30}, 2, {30, 50}},
      // Catmull-Rom at distances 0.25, 0.75, 1.25, 1.75: 0.8671875, 0.2265625, -0.0703125,
      // -0.0234375, times 2^14: 14208, 3712, -1152, -384. Position 1.25 reads pixels 0..3 at
      // -1.25, -0.25, 0.75, 1.75: 100 * (3712 - 384) -> 20; position 1.75: 100 * (14208 - 1152)
      // -> 80; 2.25: 100 * (14208 + 3712 - 384) -> 107; 2.75: 100 * (3712 + 14208 - 1152) ->
      // 102; 0.75 and 0.25 sum below 0 and clamp.
      {"cubic doubling", rfWICCubic, {0, 0, 100, 100}, 8, {0, 0, 0, 20, 80, 107, 102, 100}},
      // Enlarging, the high-quality cubic is the same Catmull-Rom.
      {"high-quality cubic doubling", rfWICCubicHQ, {0, 0, 100, 100}, 8,
       {0, 0, 0, 20, 80, 107, 102, 100}},
      // Halving widens the kernel twofold: position 0.5 reads j = -3..4 at (j - 0.5) / 2 =
      // -1.75 .. 1.75 with weights (halved to sum 2^14) -192 -576 1856 7104 7104 1856 -576 -192;
      // j <= 0 repeat pixel 0 and j = 4 repeats pixel 3, so 100 * (1856 - 576 - 192) -> 7;
      // position 2.5 by symmetry: 100 * (7104 + 7104 + 1856 - 576 - 192) -> 93.
      {"high-quality cubic halving", rfWICCubicHQ, {0, 0, 100, 100}, 2, {7, 93}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const int n = static_cast<int>(c.in.size());
    TIEBitmap gray(n, 1, PixelFormat::Gray8), tall(1, n, PixelFormat::Gray8);
    for (int i = 0; i < n; ++i) {
      gray.ScanLine(0)[i] = static_cast<uint8_t>(c.in[static_cast<size_t>(i)]);
      tall.ScanLine(i)[0] = static_cast<uint8_t>(c.in[static_cast<size_t>(i)]);
    }
    TIEBitmap across, down, rgb;
    ResampleTo(gray, across, c.out, 1, c.filter);
    ResampleTo(tall, down, 1, c.out, c.filter);
    ResampleTo(gray.ToBGR24(), rgb, c.out, 1, c.filter);
    ASSERT_EQ(across.Format(), PixelFormat::Gray8);
    ASSERT_EQ(rgb.Format(), PixelFormat::BGR24);
    std::vector<int> a, d;
    for (int i = 0; i < c.out; ++i) {
      a.push_back(across.ScanLine(0)[i]);
      d.push_back(down.ScanLine(i)[0]);
    }
    EXPECT_EQ(a, c.expected);
    EXPECT_EQ(d, c.expected) << "vertical pass";
    EXPECT_TRUE(rgb.SamePixels(across.ToBGR24())) << "24-bit";
  }
}

}  // namespace
}  // namespace vantrel
