// Colour steps against values worked out by hand from the formulas (see the comments).
#include <gtest/gtest.h>

#include <random>

#include "core/proc/colour.h"
#include "proc_test_util.h"

namespace vantrel {
namespace {

using test::Grey;
using test::PixelsOf;
using test::RowOf;

TRGB Applied(TRGB in, const std::function<void(TIEBitmap&)>& f) {
  auto b = RowOf({in});
  f(b);
  return PixelsOf(b)[0];
}

TEST(Colour, PlainOffsetClamps) {
  EXPECT_EQ(Applied(CreateRGB(10, 20, 30), [](TIEBitmap& b) { ColorOffset(b, -20, 5, 300); }),
            CreateRGB(0, 25, 255));
  // Through the record, range 0.
  EXPECT_EQ(Applied(CreateRGB(10, 20, 30), [](TIEBitmap& b) { ApplyRGB(b, -20, 5, 300, 0); }),
            CreateRGB(0, 25, 255));
}

TEST(Colour, RangeWeightedOffsets) {
  struct Case {
    int range, dR;
    int in, out;
  } cases[] = {
      // Midtones: w(128) = 1, w(64) = 0.5 -> 50, w(0) = 0, w(255) = 1/128 -> Round(0.78) = 1,
      // clamped.
      {2, 100, 128, 228}, {2, 100, 64, 114}, {2, 100, 0, 0}, {2, 100, 255, 255},
      // w(127) = 127 / 128: Round(99.2) = 99.
      {2, 100, 127, 226},
      // Shadows: w(0) = 1, w(51) = 204 / 255 = 0.8 -> 80, w(255) = 0.
      {1, 100, 0, 100}, {1, 100, 51, 131}, {1, 100, 255, 255}, {1, -100, 51, 0},
      // Highlights: w(255) = 1, w(51) = 0.2 -> 20; w(0) = 0.
      {3, -100, 255, 155}, {3, 100, 51, 71}, {3, 100, 0, 0},
      // Halves to even: 5 * 51 / 255 = 1 exactly; 5 * 128 / 255 = 2.51 -> 3;
      // -5 * 0.5 (range 2 at 64) = -2.5 -> -2.
      {3, 5, 51, 52}, {3, 5, 128, 131}, {2, -5, 64, 62},
  };
  for (const auto& c : cases) {
    const TRGB out = Applied(CreateRGB(uint8_t(c.in), 7, 7), [&](TIEBitmap& b) {
      RangeWeightedOffset(b, c.range, c.dR, 0, 0);
    });
    EXPECT_EQ(out, CreateRGB(uint8_t(c.out), 7, 7)) << "range " << c.range << " d " << c.dR
                                                     << " in " << c.in;
  }
  // A range outside 1..3 leaves the image as it is, also through the record.
  for (int range : {-1, 4, 99}) {
    EXPECT_EQ(Applied(Grey(100), [&](TIEBitmap& b) { ApplyRGB(b, 50, 50, 50, range); }),
              Grey(100));
  }
}

TEST(Colour, TemperatureTintSaturationRecord) {
  struct Case {
    int temp, tint, sat;
    TRGB in, out;
  } cases[] = {
      // Temperature 100 on white: red and green clamp, blue loses Round(50 * 1) = 50.
      {100, 0, 0, Grey(255), CreateRGB(255, 255, 205)},
      {100, 0, 0, Grey(0), Grey(0)},
      // Tint -180 on white: red - 90, green + 90 (clamped), blue - 180.
      {0, -180, 0, Grey(255), CreateRGB(165, 255, 75)},
      // Temperature 5: green Round(2.5) = 2, blue -2. At 128, w = 128 / 255 = 0.502:
      // red Round(2.51) = 3, green Round(1.004) = 1, blue Round(-1.004) = -1.
      {5, 0, 0, Grey(128), CreateRGB(131, 129, 127)},
      {5, 0, 0, Grey(255), CreateRGB(255, 255, 253)},
      // Both at once on white: temperature gives (255, 255, 205), then tint 20 adds
      // (Round(10), -Round(10), 20) * w: w(255) = 1 -> red 255, green 245, blue w(205) = 0.804
      // -> Round(16.08) = 16 -> 221.
      {100, 20, 0, Grey(255), CreateRGB(255, 245, 221)},
      // Saturation -100 (d = 0): grey Y = 60 + 59 + 5.5 = 124.5 -> 124 (halves to even).
      {0, 0, -100, CreateRGB(200, 100, 50), Grey(124)},
      // Saturation 100 (d = 2): red 75.5 * 2 + 124.5 = 275.5 -> 255, green -24.5 * 2 + 124.5 =
      // 75.5 -> 76 (even), blue -74.5 * 2 + 124.5 = -24.5 -> 0.
      {0, 0, 100, CreateRGB(200, 100, 50), CreateRGB(255, 76, 0)},
      // Saturation 50 (d = 1.5) on a grey leaves it grey.
      {0, 0, 50, Grey(77), Grey(77)},
  };
  for (const auto& c : cases) {
    const TRGB out = Applied(c.in, [&](TIEBitmap& b) { ApplyTempTintSat(b, c.temp, c.tint, c.sat); });
    EXPECT_EQ(out, c.out) << c.temp << " " << c.tint << " " << c.sat;
  }
}

// The record folds the temperature and tint tables into one and runs them in the saturation's
// pass; that must give the bytes of the three steps run one by one.
TEST(Colour, TempTintSatRecordEqualsItsStepsRunSeparately) {
  const TIEBitmap source = test::RandomImage(97, 13, 22);
  const int settings[][3] = {{37, -81, 45}, {-100, 180, -60}, {5, -5, 0}, {0, 33, -100}};
  for (const auto& v : settings) {
    TIEBitmap fused = source, steps = source;
    ApplyTempTintSat(fused, v[0], v[1], v[2]);
    const int t = v[0], n = v[1];
    // Round(T / 2) with halves to even, worked out: 37 / 2 = 18.5 -> 18, -81 / 2 = -40.5 -> -40,
    // 5 / 2 = 2.5 -> 2, 33 / 2 = 16.5 -> 16, -100 / 2 = -50, 180 / 2 = 90.
    auto half = [](int x) {
      switch (x) {
        case 37: return 18;
        case -81: return -40;
        case 5: return 2;
        case -5: return -2;
        case 33: return 16;
        default: return x / 2;  // even values
      }
    };
    RangeWeightedOffset(steps, 3, t, half(t), -half(t));
    RangeWeightedOffset(steps, 3, half(n), -half(n), n);
    Saturation(steps, (v[2] + 100) / 100.0);
    EXPECT_TRUE(fused.SamePixels(steps)) << v[0] << " " << v[1] << " " << v[2];
  }
}

TEST(Colour, SaturationFactor) {
  // d = 0.5 on (200, 100, 50): red 75.5 * 0.5 + 124.5 = 162.25 -> 162,
  // green -24.5 * 0.5 + 124.5 = 112.25 -> 112, blue -74.5 * 0.5 + 124.5 = 87.25 -> 87.
  EXPECT_EQ(Applied(CreateRGB(200, 100, 50), [](TIEBitmap& b) { Saturation(b, 0.5); }),
            CreateRGB(162, 112, 87));
}

TEST(Colour, HueRangeAdjustment) {
  struct Case {
    int h, s, l, minHue, maxHue;
    TRGB in, out;
  } cases[] = {
      // Hue +120 on pure red, Master: pure green.
      {120, 0, 0, 0, 0, CreateRGB(255, 0, 0), CreateRGB(0, 255, 0)},
      // -120 on red wraps below 0: H = -1/3 + 1 = 2/3: pure blue.
      {-120, 0, 0, 0, 0, CreateRGB(255, 0, 0), CreateRGB(0, 0, 255)},
      // A saturation move alone leaves a grey pixel grey.
      {0, 50, 0, 0, 0, Grey(100), Grey(100)},
      // With a hue shift of 1 it gains colour: S = 0.5, L = 0.392, q = 0.588, p = 0.196:
      // red q -> 150, green p + (q - p) * 6 / 360 -> 51.67 -> 52, blue p -> 50.
      {1, 50, 0, 0, 0, Grey(100), CreateRGB(150, 52, 50)},
      // Lightness +20 on red, Master: L = 0.7, q = 1, p = 0.4: (255, 102, 102).
      {0, 0, 20, 0, 0, CreateRGB(255, 0, 0), CreateRGB(255, 102, 102)},
      // Red range (335, 25): red is inside; omega = 1, sigma = S = 1: same as Master.
      {0, 0, 20, 335, 25, CreateRGB(255, 0, 0), CreateRGB(255, 102, 102)},
      // Blue is outside the red range and its feathers: untouched.
      {0, 0, 20, 335, 25, CreateRGB(0, 0, 255), CreateRGB(0, 0, 255)},
      // (255, 128, 0): H = (128 / 255) / 6 = 30.1 degrees, in the high feather of the red range:
      // k = (45/360 - H) / (20/360) = 0.7441; L' = 0.5 + 0.2 k = 0.6488, p = 2L' - 1 = 0.2976:
      // red 255, green p + (1 - p) * 128 / 255 = 0.6502 -> 165.8 -> 166, blue p -> 75.9 -> 76.
      {0, 0, 20, 335, 25, CreateRGB(255, 128, 0), CreateRGB(255, 166, 76)},
      // The same pixel in the low feather of the yellow range (45, 75): k = (H - 25/360) /
      // (20/360) = 0.2559; p = 0.4 k = 0.1024: green 0.5529 -> 141.0 -> 141, blue 26.1 -> 26.
      {0, 0, 20, 45, 75, CreateRGB(255, 128, 0), CreateRGB(255, 141, 26)},
      // Lightness down with sigma = 1 - S = 0 on a saturated colour: nothing moves.
      {0, 0, -50, 335, 25, CreateRGB(255, 0, 0), CreateRGB(255, 0, 0)},
      // m = M but not 0: nothing is inside; red (H = 0) is not in the feathers either
      // (the low feather of 10 degrees is cut at 0 and does not wrap).
      {0, 0, 20, 10, 10, CreateRGB(255, 0, 0), CreateRGB(255, 0, 0)},
  };
  for (const auto& c : cases) {
    const TRGB out = Applied(c.in, [&](TIEBitmap& b) {
      ApplyHSL(b, c.h, c.s, c.l, c.minHue, c.maxHue);
    });
    EXPECT_EQ(out, c.out) << c.h << " " << c.s << " " << c.l << " [" << c.minHue << ","
                          << c.maxHue << "] in " << int(c.in.r) << "," << int(c.in.g) << ","
                          << int(c.in.b);
  }
}

TEST(Colour, Colorize) {
  struct Case {
    bool enabled;
    int hue, sat, lightness;
    TRGB in, out;
  } cases[] = {
      // Factor 1 on white: g = 25500 div 256 = 99, V = 99, Sc = 0: white.
      {true, 181, 0, 100, Grey(255), Grey(255)},
      // Defaults on grey 128: g = 12800 div 256 = 50, V = Trunc(51.0) = 51; hue 181: i = 3,
      // r = 1; p = 51 - 2550 div 99 = 26, q = 51 - 2550 div 5940 = 51: (p, q, V) =
      // (26, 51, 51) -> 26 / 99 * 255 = 66.97 -> 67, 131.36 -> 131.
      {true, 181, 50, 102, Grey(128), CreateRGB(67, 131, 131)},
      // Hue -60 wraps to 300: i = 5: (V, p, q) = (99, 0, 99): magenta.
      {true, -60, 99, 100, Grey(255), CreateRGB(255, 0, 255)},
      // Hue 400 wraps to 40: i = 0, r = 40: t = 99 - 196020 div 5940 = 66: (99, 66, 0).
      {true, 400, 99, 100, Grey(255), CreateRGB(255, 170, 0)},
      // Saturation beyond 99 is limited to 99.
      {true, 400, 500, 100, Grey(255), CreateRGB(255, 170, 0)},
      // A factor of 2 on white gives V = 198, limited to 99.
      {true, 181, 0, 200, Grey(255), Grey(255)},
      // Disabled: untouched.
      {false, 181, 50, 102, Grey(128), Grey(128)},
  };
  for (const auto& c : cases) {
    const TRGB out = Applied(c.in, [&](TIEBitmap& b) {
      ApplyHSLCol(b, c.enabled, c.hue, c.sat, c.lightness);
    });
    EXPECT_EQ(out, c.out) << c.hue << " " << c.sat << " " << c.lightness;
  }
}

TEST(Colour, NeutralRecordsLeaveImageIdentical) {
  const TIEBitmap source = test::RandomImage(41, 9, 3);
  auto same = [&](const std::function<void(TIEBitmap&)>& f) {
    TIEBitmap b = source;
    f(b);
    return b.SamePixels(source);
  };
  EXPECT_TRUE(same([](TIEBitmap& b) { ApplyTempTintSat(b, 0, 0, 0); }));
  for (int range = 0; range <= 3; ++range)
    EXPECT_TRUE(same([&](TIEBitmap& b) { ApplyRGB(b, 0, 0, 0, range); }));
  EXPECT_TRUE(same([](TIEBitmap& b) { ApplyHSL(b, 0, 0, 0, 0, 0); }));
  EXPECT_TRUE(same([](TIEBitmap& b) { ApplyHSL(b, 0, 0, 0, 335, 25); }));
  EXPECT_TRUE(same([](TIEBitmap& b) { ApplyHSLCol(b, false, 181, 50, 102); }));
  EXPECT_TRUE(same([](TIEBitmap& b) { Saturation(b, 1.0); }));
}

TEST(Colour, VectorPathsMatchTheScalarReference) {
  const TIEBitmap source = test::RandomImage(203, 37, 11);
  test::ExpectSameAtEverySimdLevel(source, [](TIEBitmap& b) { ApplyRGB(b, 40, -20, 7, 0); });
  test::ExpectSameAtEverySimdLevel(source, [](TIEBitmap& b) { ApplyRGB(b, 40, -20, 7, 2); });
  for (int sat : {-100, -33, 50, 100})
    test::ExpectSameAtEverySimdLevel(source, [&](TIEBitmap& b) { ApplyTempTintSat(b, 31, -17, sat); });
  const int ranges[][2] = {{0, 0}, {335, 25}, {45, 75}, {85, 155}, {10, 10}, {300, 359}};
  const int shifts[][3] = {{0, 0, 30}, {0, 0, -30}, {45, 0, 0}, {-200, 40, 0}, {0, -60, 0},
                           {17, 25, -12}};
  for (const auto& r : ranges)
    for (const auto& s : shifts)
      test::ExpectSameAtEverySimdLevel(source, [&](TIEBitmap& b) {
        ApplyHSL(b, s[0], s[1], s[2], r[0], r[1]);
      });
  test::ExpectSameAtEverySimdLevel(source, [](TIEBitmap& b) { ApplyHSLCol(b, true, 181, 50, 102); });
}

TEST(Colour, VectorHueRangeAndSaturationMatchOnManyColours) {
  const TIEBitmap source = test::ManyColours();
  test::ExpectSameAtEverySimdLevel(source, [](TIEBitmap& b) { ApplyHSL(b, 37, 21, -13, 0, 0); });
  test::ExpectSameAtEverySimdLevel(source, [](TIEBitmap& b) { ApplyHSL(b, -90, -35, 40, 335, 25); });
  test::ExpectSameAtEverySimdLevel(source, [](TIEBitmap& b) { ApplyHSL(b, 0, 60, 0, 85, 155); });
  test::ExpectSameAtEverySimdLevel(source, [](TIEBitmap& b) { ApplyTempTintSat(b, 0, 0, 77); });
}

// Random hue-range moves (any range, wrapping or not, master, shifts past a full turn),
// saturation factors (negative, huge) and temperature/tint/saturation records on noise of every
// width up to 53 and on the edge colours.
TEST(Colour, VectorPathsMatchOnRandomSettings) {
  std::mt19937 rng(23);
  const TIEBitmap edges = test::EdgeColours();
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
  for (int i = 0; i < 40; ++i) {
    const TIEBitmap noise = test::RandomImage(pick(1, 53), pick(1, 4), rng());
    const int h = pick(-400, 400), sat = pick(-100, 100), l = pick(-100, 100);
    const int minHue = i % 5 == 0 ? 0 : pick(0, 359), maxHue = i % 5 == 0 ? 0 : pick(0, 359);
    const int t = pick(-100, 100), n = pick(-100, 100), s2 = pick(-100, 100);
    const double factors[] = {0.0, -0.75, 3.7, 1e7};
    const double factor = factors[i % 4];
    for (const TIEBitmap* source : {&noise, &edges}) {
      SCOPED_TRACE(testing::Message() << h << " " << sat << " " << l << " " << minHue << " "
                                      << maxHue << " / " << t << " " << n << " " << s2 << " / "
                                      << factor);
      test::ExpectSameAtEverySimdLevel(
          *source, [&](TIEBitmap& b) { AdjustHueRange(b, h, sat, l, minHue, maxHue); });
      test::ExpectSameAtEverySimdLevel(*source, [&](TIEBitmap& b) { AdjustHueRange(b, 0, sat, 0, 0, 0); });
      test::ExpectSameAtEverySimdLevel(*source, [&](TIEBitmap& b) { ApplyTempTintSat(b, t, n, s2); });
      test::ExpectSameAtEverySimdLevel(*source, [&](TIEBitmap& b) { Saturation(b, factor); });
    }
  }
}

}  // namespace
}  // namespace vantrel
