#include <gtest/gtest.h>

#include "core/info/histogram.h"
#include "core/util/parallel.h"

namespace vantrel {
namespace {

TIEBitmap Uniform(int w, int h, TRGB colour) {
  TIEBitmap b(w, h, PixelFormat::BGR24);
  b.Fill(colour);
  return b;
}

// Every bin but `only` is empty and `only` holds `count`.
template <size_t N>
void ExpectSingleBin(const std::array<uint64_t, N>& bins, size_t only, uint64_t count, const char* what) {
  for (size_t i = 0; i < N; ++i) EXPECT_EQ(bins[i], i == only ? count : 0u) << what << " bin " << i;
}

TEST(Histogram, UniformColourFillsOneBinPerChannel) {
  // (200, 100, 50): grey (4200 + 7100 + 400) / 100 = 117; scaled to 0..99 it is (78, 39, 19),
  // so V = 78, d = 59 and H = (39 - 19) x 60 / 59 = 20.
  const auto h = ComputeHistogram(Uniform(7, 5, TRGB{50, 100, 200}));
  EXPECT_EQ(h.pixels, 35u);
  ExpectSingleBin(h.red, 200, 35, "red");
  ExpectSingleBin(h.green, 100, 35, "green");
  ExpectSingleBin(h.blue, 50, 35, "blue");
  ExpectSingleBin(h.grey, 117, 35, "grey");
  ExpectSingleBin(h.hue, 20, 35, "hue");
}

TEST(Histogram, WhiteAndGrey) {
  const auto white = ComputeHistogram(Uniform(4, 3, TRGB{255, 255, 255}));
  ExpectSingleBin(white.red, 255, 12, "red");
  ExpectSingleBin(white.green, 255, 12, "green");
  ExpectSingleBin(white.blue, 255, 12, "blue");
  ExpectSingleBin(white.grey, 255, 12, "grey");
  // A grey image has no hue: every pixel in hue bin 0.
  const auto grey = ComputeHistogram(Uniform(4, 3, TRGB{90, 90, 90}));
  ExpectSingleBin(grey.hue, 0, 12, "hue");
  ExpectSingleBin(grey.grey, 90, 12, "grey");
}

TEST(Histogram, MixedPixelsAndOtherFormats) {
  TIEBitmap b(2, 2, PixelFormat::BGR24);
  b.SetPixel(0, 0, TRGB{0, 0, 255});    // red: hue 0, grey 53
  b.SetPixel(1, 0, TRGB{0, 255, 0});    // green: hue 120, grey 181
  b.SetPixel(0, 1, TRGB{255, 0, 0});    // blue: hue 240, grey 20
  b.SetPixel(1, 1, TRGB{255, 255, 0});  // cyan: hue 180, grey 201
  const auto h = ComputeHistogram(b);
  EXPECT_EQ(h.hue[0], 1u);
  EXPECT_EQ(h.hue[120], 1u);
  EXPECT_EQ(h.hue[240], 1u);
  EXPECT_EQ(h.hue[180], 1u);
  EXPECT_EQ(h.grey[53], 1u);
  EXPECT_EQ(h.grey[181], 1u);
  EXPECT_EQ(h.grey[20], 1u);
  EXPECT_EQ(h.grey[201], 1u);
  EXPECT_EQ(h.red[255], 1u);
  EXPECT_EQ(h.red[0], 3u);
  // An 8-bit grey image is counted as 24-bit RGB.
  TIEBitmap g(3, 1, PixelFormat::Gray8);
  g.ScanLine(0)[0] = 10;
  g.ScanLine(0)[1] = 10;
  g.ScanLine(0)[2] = 250;
  const auto gh = ComputeHistogram(g);
  EXPECT_EQ(gh.red[10], 2u);
  EXPECT_EQ(gh.blue[250], 1u);
  EXPECT_EQ(gh.grey[10], 2u);
  EXPECT_EQ(ComputeHistogram(TIEBitmap()).pixels, 0u);
}

// Rows split between threads give the same counts as one pass.
TEST(Histogram, SplitRowsGiveTheSameCounts) {
  TIEBitmap b(97, 301, PixelFormat::BGR24);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      b.SetPixel(x, y, TRGB{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 3), static_cast<uint8_t>(x ^ y)});
  SetMaxParallelism(1);
  const auto one = ComputeHistogram(b);
  SetMaxParallelism(0);
  const auto many = ComputeHistogram(b);
  EXPECT_EQ(one, many);
  uint64_t sum = 0;
  for (uint64_t c : many.hue) sum += c;
  EXPECT_EQ(sum, 97u * 301u);
}

}  // namespace
}  // namespace vantrel
