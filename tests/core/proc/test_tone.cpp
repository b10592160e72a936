// Tone steps against values worked out by hand from the formulas (see the comments).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/proc/tone.h"
#include "core/util/error.h"
#include "proc_test_util.h"

namespace vantrel {
namespace {

using test::Grey;
using test::PixelsOf;
using test::RowOf;

struct LutCase {
  int in, out;
};

void ExpectLut(const ByteTable& t, std::initializer_list<LutCase> cases, const char* what) {
  for (const auto& c : cases) EXPECT_EQ(t[c.in], c.out) << what << " at " << c.in;
}

TEST(Tone, ExposureTable) {
  // E = 100 doubles: 127 -> 254, 128 -> 256 -> 255.
  ExpectLut(ExposureLut(100), {{0, 0}, {127, 254}, {128, 255}, {255, 255}}, "E=100");
  // E = -100: factor 0, everything black.
  ExpectLut(ExposureLut(-100), {{0, 0}, {128, 0}, {255, 0}}, "E=-100");
  // E = 50: 101 * 1.5 = 151.5 -> 151 (Trunc, not Round).
  ExpectLut(ExposureLut(50), {{101, 151}, {170, 255}, {200, 255}}, "E=50");
  // E = -50: 101 * 0.5 = 50.5 -> 50; E = -300 gives negative products, limited to 0.
  ExpectLut(ExposureLut(-50), {{101, 50}, {255, 127}}, "E=-50");
  ExpectLut(ExposureLut(-300), {{1, 0}, {255, 0}}, "E=-300");
  EXPECT_TRUE(IsIdentityTable(ExposureLut(0)));
  // An absurd int32 saturates instead of overflowing.
  ExpectLut(ExposureLut(std::numeric_limits<int>::max()), {{0, 0}, {1, 255}}, "E=max");
}

TEST(Tone, ContrastTable) {
  // C = 50: k = 2 around the pivot 100: 100 -> 100, 150 -> 200, 60 -> 20, 40 -> -20 -> 0.
  ExpectLut(ContrastLut(50, 0), {{100, 100}, {150, 200}, {60, 20}, {40, 0}, {200, 255}}, "C=50");
  // C = 100: k = 3: 120 -> 160, 170 -> 310 -> 255.
  ExpectLut(ContrastLut(100, 0), {{100, 100}, {120, 160}, {170, 255}, {66, 0}}, "C=100");
  // C = -25: k = 1 / (5 - 75 / 25) = 0.5: 200 -> 150, 0 -> 50, 101 -> 100.5 -> 100.
  ExpectLut(ContrastLut(-25, 0), {{200, 150}, {0, 50}, {101, 100}, {99, 99}}, "C=-25");
  // Mid-point offset 20: pivot 120; 130 -> 140. An offset of 150 is limited to 100 (pivot 200).
  ExpectLut(ContrastLut(50, 20), {{130, 140}, {120, 120}}, "M=20");
  ExpectLut(ContrastLut(50, 150), {{210, 220}, {200, 200}}, "M=150");
  // C beyond 255 is limited to 255.
  EXPECT_EQ(ContrastLut(1000, 0), ContrastLut(255, 0));
  EXPECT_EQ(ContrastLut(-1000, 0), ContrastLut(-255, 0));
  EXPECT_TRUE(IsIdentityTable(ContrastLut(0, 50)));  // C = 0: nothing, whatever the pivot
}

TEST(Tone, ContrastChannelFlags) {
  auto b = RowOf({CreateRGB(150, 150, 150)});
  Contrast(b, 50, 0, true, false, true);
  EXPECT_EQ(PixelsOf(b)[0], CreateRGB(200, 150, 200));
}

TEST(Tone, GammaTable) {
  // gamma 2: 64 -> 255 * sqrt(64 / 255) = 127.75 -> 128; 1 -> sqrt(255) = 15.97 -> 16.
  ExpectLut(GammaLut(2.0), {{0, 0}, {1, 16}, {64, 128}, {255, 255}}, "g=2");
  // gamma 0.5: 128 -> 128^2 / 255 = 64.25 -> 64.
  ExpectLut(GammaLut(0.5), {{128, 64}, {0, 0}, {255, 255}}, "g=0.5");
  EXPECT_TRUE(IsIdentityTable(GammaLut(1.0)));
}

TEST(Tone, GammaRejectsNonPositiveValues) {
  for (double g : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    auto b = RowOf({Grey(100)});
    try {
      GammaCorrection(b, g);
      ADD_FAILURE() << "gamma " << g << " accepted";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Invalid Gamma value");
    }
    // The record checks before touching a pixel, even with other steps set.
    EXPECT_THROW(ApplyBrightnessContrastExposure(b, 50, 20, 10, 10, 10, g), Error);
    EXPECT_EQ(PixelsOf(b)[0], Grey(100));
  }
}

TEST(Tone, GammaOnOtherFormats) {
  TIEBitmap x(2, 1, PixelFormat::BGRX32);
  uint8_t* p = x.ScanLine(0);
  const uint8_t in[8] = {64, 1, 255, 77, 0, 64, 64, 9};
  std::copy(in, in + 8, p);
  GammaCorrection(x, 2.0);
  const uint8_t want[8] = {128, 16, 255, 77, 0, 128, 128, 9};  // the fourth byte stays
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], want[i]) << i;

  // 48-bit: 65535 * sqrt(16384 / 65535) = sqrt(65535 * 16384) = 32767.75 -> 32768.
  TIEBitmap w(1, 1, PixelFormat::RGB48);
  auto* s = reinterpret_cast<uint16_t*>(w.ScanLine(0));
  s[0] = 16384, s[1] = 65535, s[2] = 16384;
  GammaCorrection(w, 2.0, true, true, false);
  EXPECT_EQ(s[0], 32768);
  EXPECT_EQ(s[1], 65535);
  EXPECT_EQ(s[2], 16384);  // blue not chosen
}

TEST(Tone, ToneRangeTables) {
  double t[101];
  // Highlights 100: f = 0.5, T[k] = k + (k + 1) / 2; T[50] = 75.5; T[100] = 150.5 -> 100.
  ASSERT_TRUE(ToneRangeTable(ToneRange::Highlights, 0, 100, 100, t));
  EXPECT_DOUBLE_EQ(t[50], 0.755);
  EXPECT_DOUBLE_EQ(t[0], 0.005);
  EXPECT_DOUBLE_EQ(t[100], 1.0);
  // Shadows -100: T[k] = k - (101 - k) / 2; T[10] = 10 - 45.5 -> 0; T[100] = 99.5.
  ASSERT_TRUE(ToneRangeTable(ToneRange::Shadows, 0, 100, -100, t));
  EXPECT_DOUBLE_EQ(t[10], 0.0);
  EXPECT_DOUBLE_EQ(t[100], 0.995);
  EXPECT_DOUBLE_EQ(t[60], 0.395);  // 60 - 41 / 2
  // Midtones 100: f = 1, a tent: T[0] = 1, T[50] = 101 -> 100, T[51] = 51 + 50, T[100] = 101 -> 100.
  ASSERT_TRUE(ToneRangeTable(ToneRange::Midtones, 0, 100, 100, t));
  EXPECT_DOUBLE_EQ(t[0], 0.01);
  EXPECT_DOUBLE_EQ(t[50], 1.0);
  EXPECT_DOUBLE_EQ(t[25], 0.51);
  EXPECT_DOUBLE_EQ(t[100], 1.0);
  // The no-op cases.
  EXPECT_FALSE(ToneRangeTable(ToneRange::Highlights, 0, 100, 0, t));
  EXPECT_FALSE(ToneRangeTable(ToneRange::Highlights, 100, 100, 50, t));
  EXPECT_FALSE(ToneRangeTable(ToneRange::Highlights, 0, 0, 50, t));
  EXPECT_FALSE(ToneRangeTable(ToneRange::Highlights, 60, 40, 50, t));
  EXPECT_FALSE(ToneRangeTable(ToneRange::Highlights, 40, 41, 50, t));
  // A range beyond the table still accumulates but writes only 0..100.
  ASSERT_TRUE(ToneRangeTable(ToneRange::Highlights, -10, 100, 100, t));
  EXPECT_DOUBLE_EQ(t[0], (0 + 11 * 100.0 / 220) / 100);
}

TEST(Tone, ToneRangePixels) {
  struct Case {
    ToneRange range;
    int amount;
    TRGB in, out;
  } cases[] = {
      // Grey 128 has L = 0.502, index 50: T = 75.5 -> 0.755 * 255 = 192.5 -> 193.
      {ToneRange::Highlights, 100, Grey(128), Grey(193)},
      // Black: index 0, T = 0.5 -> 1.275 -> 1; white: 150.5 -> 100 -> 255.
      {ToneRange::Highlights, 100, Grey(0), Grey(1)},
      {ToneRange::Highlights, 100, Grey(255), Grey(255)},
      // Grey 26: index 10: max(10 - 45.5, 0) = 0: black.
      {ToneRange::Shadows, -100, Grey(26), Grey(0)},
      // Black under shadows 100: 50.5 -> 0.505 * 255 = 128.775 -> 129.
      {ToneRange::Shadows, 100, Grey(0), Grey(129)},
      // Midtones 100: index 50 -> 100: white; black -> 0.01 * 255 = 2.55 -> 3; white stays.
      {ToneRange::Midtones, 100, Grey(128), Grey(255)},
      {ToneRange::Midtones, 100, Grey(0), Grey(3)},
      {ToneRange::Midtones, 100, Grey(255), Grey(255)},
      // A colour: H = 1/18, S = 0.6, L = 0.4902 (index 49) -> 49 + 25 = 74: L' = 0.74,
      // q = 0.896, p = 0.584: red = q: 0.896 * 255 = 228.48 -> 228,
      // green = p + (q - p) * 6 * (1/18) = 0.688 -> 175.44 -> 175, blue = p -> 148.92 -> 149.
      {ToneRange::Highlights, 100, CreateRGB(200, 100, 50), CreateRGB(228, 175, 149)},
  };
  for (const auto& c : cases) {
    auto b = RowOf({c.in});
    AdjustToneRange(b, c.range, 0, 100, c.amount);
    EXPECT_EQ(PixelsOf(b)[0], c.out) << "range " << int(c.range) << " amount " << c.amount
                                     << " in " << int(c.in.r);
  }
}

TEST(Tone, RecordRunsItsStepsInOrder) {
  // Exposure 100 then contrast 50: 60 -> 120 -> 140 (contrast first would give 20 -> 40);
  // 100 -> 200 -> 255.
  auto b = RowOf({Grey(60), Grey(100)});
  ApplyBrightnessContrastExposure(b, 100, 50, 0, 0, 0, 1.0);
  EXPECT_EQ(PixelsOf(b), (std::vector<TRGB>{Grey(140), Grey(255)}));
  // Highlights before gamma: 128 -> 193 -> 255 * sqrt(193 / 255) = 221.84 -> 222
  // (gamma first would give 181 -> index 70 -> 70 + 35.5 -> 100 -> 255).
  b = RowOf({Grey(128)});
  ApplyBrightnessContrastExposure(b, 0, 0, 100, 0, 0, 2.0);
  EXPECT_EQ(PixelsOf(b)[0], Grey(222));
  // Highlights, then shadows on its output: 0 -> 1 (highlights), then index 0 under shadows
  // 100 -> 129.
  b = RowOf({Grey(0)});
  ApplyBrightnessContrastExposure(b, 0, 0, 100, 100, 0, 1.0);
  EXPECT_EQ(PixelsOf(b)[0], Grey(129));
}

// The record folds exposure and contrast into one table and runs the tone ranges and gamma in
// the same pass over each row; that must give the bytes of the six steps run one by one.
TEST(Tone, RecordEqualsItsStepsRunSeparately) {
  const TIEBitmap source = test::RandomImage(97, 13, 21);
  const int settings[][5] = {{12, -30, 40, -25, 33}, {-60, 80, 0, 55, 0}, {0, 0, -70, 0, -45}};
  for (const auto& v : settings) {
    TIEBitmap fused = source, steps = source;
    ApplyBrightnessContrastExposure(fused, v[0], v[1], v[2], v[3], v[4], 0.7);
    Exposure(steps, v[0]);
    Contrast(steps, v[1]);
    AdjustToneRange(steps, ToneRange::Highlights, 0, 100, v[2]);
    AdjustToneRange(steps, ToneRange::Shadows, 0, 100, v[3]);
    AdjustToneRange(steps, ToneRange::Midtones, 0, 100, v[4]);
    GammaCorrection(steps, 0.7);
    EXPECT_TRUE(fused.SamePixels(steps)) << v[0] << " " << v[1] << " " << v[2];
  }
}

TEST(Tone, NeutralRecordLeavesImageIdentical) {
  const TIEBitmap source = test::RandomImage(37, 11, 1);
  TIEBitmap b = source;
  ApplyBrightnessContrastExposure(b, 0, 0, 0, 0, 0, 1.0);
  EXPECT_TRUE(b.SamePixels(source));
}

TEST(Tone, VectorPathsMatchTheScalarReference) {
  const TIEBitmap source = test::RandomImage(203, 37, 7);
  test::ExpectSameAtEverySimdLevel(source, [](TIEBitmap& b) { Exposure(b, 37); });
  test::ExpectSameAtEverySimdLevel(source, [](TIEBitmap& b) { Contrast(b, -40, 0, true, false, true); });
  test::ExpectSameAtEverySimdLevel(source, [](TIEBitmap& b) { GammaCorrection(b, 1.7); });
  for (auto range : {ToneRange::Highlights, ToneRange::Shadows, ToneRange::Midtones})
    for (int amount : {-100, -37, 1, 64, 100})
      test::ExpectSameAtEverySimdLevel(
          source, [&](TIEBitmap& b) { AdjustToneRange(b, range, 0, 100, amount); });
  test::ExpectSameAtEverySimdLevel(source, [](TIEBitmap& b) {
    ApplyBrightnessContrastExposure(b, 12, -30, 40, -25, 33, 0.8);
  });
}

TEST(Tone, VectorTablesMatchOnBGRX32) {
  const TIEBitmap source = test::RandomImage(67, 5, 9).ConvertedTo(PixelFormat::BGRX32);
  test::ExpectSameAtEverySimdLevel(source, [](TIEBitmap& b) { GammaCorrection(b, 0.6, true, false, true); });
  test::ExpectSameAtEverySimdLevel(source, [](TIEBitmap& b) { Exposure(b, -20); });
}

TEST(Tone, VectorToneRangesMatchOnManyColours) {
  const TIEBitmap source = test::ManyColours();
  test::ExpectSameAtEverySimdLevel(source, [](TIEBitmap& b) {
    ApplyBrightnessContrastExposure(b, 0, 0, 63, -41, 27, 1.0);
  });
}

// Every colour through one tone range: the vector kernels' HSL round trip with the moved L
// against the reference on all 16,777,216 colours.
TEST(Tone, VectorToneRangeMatchesOnEveryColour) {
  const TIEBitmap all = test::AllColours();
  test::ExpectSameAtEverySimdLevel(
      all, [](TIEBitmap& b) { AdjustToneRange(b, ToneRange::Midtones, 0, 100, 45); });
}

// Random records and single ranges (any bounds, any amount) on noise of every width up to 53
// (short last groups) and on the edge colours.
TEST(Tone, VectorToneRangesMatchOnRandomSettings) {
  std::mt19937 rng(17);
  const TIEBitmap edges = test::EdgeColours();
  auto amount = [&] { return static_cast<int>(rng() % 201) - 100; };
  for (int i = 0; i < 40; ++i) {
    const TIEBitmap noise = test::RandomImage(1 + static_cast<int>(rng() % 53),
                                              1 + static_cast<int>(rng() % 4), rng());
    const int e = amount(), c = amount(), hl = amount(), sh = amount(), mid = amount();
    const auto range = static_cast<ToneRange>(1 + rng() % 3);
    const int low = static_cast<int>(rng() % 110) - 5, high = low + static_cast<int>(rng() % 80);
    const int a = amount();
    for (const TIEBitmap* source : {&noise, &edges}) {
      SCOPED_TRACE(testing::Message() << e << " " << c << " " << hl << " " << sh << " " << mid
                                      << " / " << static_cast<int>(range) << " " << low << " "
                                      << high << " " << a);
      test::ExpectSameAtEverySimdLevel(*source, [&](TIEBitmap& b) {
        ApplyBrightnessContrastExposure(b, e, c, hl, sh, mid, 1.0);
      });
      test::ExpectSameAtEverySimdLevel(
          *source, [&](TIEBitmap& b) { AdjustToneRange(b, range, low, high, a); });
    }
  }
}

// Random tables, different per channel, on BGR24 and BGRX32 rows of every width up to 100 (the
// vector kernels' whole blocks and their scalar or masked tails).
TEST(Tone, VectorTablesMatchOnRandomTables) {
  std::mt19937 rng(29);
  for (int i = 0; i < 12; ++i) {
    ChannelTables t;
    for (ByteTable* table : {&t.red, &t.green, &t.blue})
      for (auto& v : *table) v = static_cast<uint8_t>(rng());
    if (i % 3 == 0) t.green = t.blue = t.red;
    for (int width : {1 + static_cast<int>(rng() % 31), 32 + static_cast<int>(rng() % 69)}) {
      const TIEBitmap noise = test::RandomImage(width, 3, rng());
      test::ExpectSameAtEverySimdLevel(noise, [&](TIEBitmap& b) { ApplyChannelTables(b, t); });
      test::ExpectSameAtEverySimdLevel(noise.ConvertedTo(PixelFormat::BGRX32),
                                       [&](TIEBitmap& b) { ApplyChannelTables(b, t); });
    }
  }
}

}  // namespace
}  // namespace vantrel
