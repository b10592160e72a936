// Further worked cases for levels and the curve model: the order of the levels arithmetic, the
// mid-point exponent's branches and the extrapolation beyond the white point; the curve spline
// with two elimination steps, values beyond 0..255, and curves that a text leaves alone.
#include <gtest/gtest.h>

#include <string>

#include "core/proc/color_curve.h"
#include "core/proc/levels.h"
#include "proc_test_util.h"

namespace vantrel {
namespace {

using test::Px;

TEST(LevelsCases, ExponentBranchesExtrapolationAndOperationOrder) {
  struct Case {
    int a, m, b, c, d;  // in black, mid, white, out black, out white
    int input;
    int expected;
  };
  const Case cases[] = {
      // Straight line past the white point: D = 200 / 100 * 255 = 510, T = 510 / 255 * 100 = 200,
      // beyond the output white point 100 (only the 0..255 clamp stops it).
      {0, 128, 100, 0, 100, 200, 200},
      {0, 128, 100, 0, 100, 255, 255},  // 255: exactly the clamp
      // Bent curve past the white point: g = (1 - 128/255) * 9 + 1 = 5.48235;
      // D = 255 / 128 * 255 = 508.008, 255 * (508.008 / 255)^(1/5.48235) = 289.163,
      // 289.163 / 255 * 64 = 72.57 -> 73 (above the output white point 64).
      {0, 64, 128, 0, 64, 255, 73},
      // m = 0: (1 - 0) * 9 + 1 = 10 is capped at 9.99; 255 * (128/255)^(1/9.99) = 238.0001.
      {0, 0, 255, 0, 255, 128, 238},
      // m = 200 darkens without reaching the 0.01 floor: beta = 400/255 = 1.56863,
      // g = 1 - 0.56863 = 0.43137, 255 * (128/255)^(1/0.43137) = 51.60 -> 52.
      {0, 200, 255, 0, 255, 128, 52},
      // The second step's order: 23 / 80 * 255 = 73.3125, then 73.3125 / 255 * 200 is
      // 57.499999999999993 in double (73.3125 / 255 = 0.2875 is not exact), so 57; the rational
      // value 57.5 (what 73.3125 * 200 / 255 gives) would round to 58.
      {0, 128, 80, 0, 200, 23, 57},
      // Likewise 51 / 80 * 255 / 255 * 200 = 127.49999999999999 -> 127 (not 128).
      {0, 128, 80, 0, 200, 51, 127},
      // And upwards: 49 / 80 * 255 / 255 * 200 = 122.50000000000001 -> 123 (not 122, the even).
      {0, 128, 80, 0, 200, 49, 123},
      // The first step's order: 29 / 200 * 255 = 36.975, then / 255 * 100 = 14.499999999999998
      // -> 14 (29 * 255 / 200 first would give 14.500000000000002 -> 15).
      {0, 128, 200, 0, 100, 29, 14},
      // 61 / 200 * 255 / 255 * 100 = 30.5 exactly -> 30, the even (30.500000000000004 -> 31
      // the other way round).
      {0, 128, 200, 0, 100, 61, 30},
      // Straight line below the black point runs on below the output black point: -50 -> 0.
      {100, 128, 200, 50, 150, 0, 0},
      {100, 128, 200, 50, 150, 250, 200},  // 150 + 50 past the output white point
  };
  for (const Case& c : cases) {
    const ByteTable t = BuildLevelsTable(c.a, c.m, c.b, c.c, c.d);
    EXPECT_EQ(t[c.input], c.expected) << c.a << "/" << c.m << "/" << c.b << " -> " << c.c << "/"
                                      << c.d << " at " << c.input;
  }
  // The same through the bitmap function, on all three channels.
  TIEBitmap b = test::RowOf({Px(23, 51, 49)});
  Levels(b, 0, 128, 80, 0, 200, 0);
  EXPECT_EQ(b.RGBRow(0)[0], Px(57, 127, 123));
}

TEST(ColorCurveCases, SplineValuesAndLimits) {
  struct Case {
    const char* text;
    int x;
    int expected;
  };
  const Case cases[] = {
      // Five points, h = 64, 64, 64, 63: delta = 256, 256, 254; rho = 9, -9, 3.
      // Elimination k = 2: rho = -9 - 9 * 64 / 256 = -11.25, delta = 256 - 4096 / 256 = 240;
      // k = 3: rho = 3 + 11.25 * 64 / 240 = 6, delta = 254 - 4096 / 240 = 236.9333.
      // Back: P3 = 6 / 236.9333 = 0.025324, P2 = (-11.25 - 64 P3) / 240 = -0.053628,
      // P1 = (9 - 64 P2) / 256 = 0.048563.
      // x = 32: c = e = 0.5, 16 + 4096 (-0.375 P1) / 6 = 16 - 12.432 = 3.568 -> 3.
      {"0,0,64,32,128,160,192,192,255,255", 32, 3},
      // x = 96: 96 + 4096 (-0.375) (P2 + P1) / 6 = 96 + 1.297 -> 97.
      {"0,0,64,32,128,160,192,192,255,255", 96, 97},
      // x = 160: 176 + 4096 (-0.375) (P3 + P2) / 6 = 176 + 7.246 -> 183.
      {"0,0,64,32,128,160,192,192,255,255", 160, 183},
      // x = 224: c = 32/63, e = 31/63: 224 + 3969 (e^3 - e) P3 / 6 = 224 - 6.247 -> 217.
      {"0,0,64,32,128,160,192,192,255,255", 224, 217},
      {"0,0,64,32,128,160,192,192,255,255", 128, 160},  // the control points themselves
      {"0,0,64,32,128,160,192,192,255,255", 192, 192},
      // Overshoot above 255 is limited: P1 = 6 (0 - 255/128) / 510 = -0.0234375; at x = 192,
      // c = 64/127, e = 63/127: 255 + 16129 (e^3 - e)(P1) / 6 = 255 + 23.56 = 278.56 -> 255.
      {"0,0,128,255,255,255", 192, 255},
      // The mirror image undershoots to -23.56 -> 0.
      {"0,255,128,0,255,0", 192, 0},
      {"0,255,128,0,255,0", 128, 0},
  };
  for (const Case& c : cases) {
    TIEColorCurve curve;
    curve.ReadCurveFromStr(c.text);
    EXPECT_EQ(curve.Table(ieccRGB)[c.x], c.expected) << c.text << " at " << c.x;
  }
}

// Curves that a text has no group for keep their points and their table; the ones it names are
// replaced whole.
TEST(ColorCurveCases, CurvesWithoutAGroupKeepTheirPointsAndTable) {
  TIEColorCurve c;
  c.ReadCurveFromStr("0,255,255,0|0,0,255,128|0,0,128,64,255,255|0,10,255,0");
  const ByteTable blue = c.Table(ieccBlue);
  const ByteTable green = c.Table(ieccGreen);
  int changes = 0;
  c.OnChange = [&] { ++changes; };
  c.ReadCurveFromStr("0,0,255,255|40,0,220,255");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(c.WriteCurveToStr(), "0,0,255,255|40,0,220,255|0,0,128,64,255,255|0,10,255,0");
  EXPECT_EQ(c.Table(ieccGreen), green);
  EXPECT_EQ(c.Table(ieccBlue), blue);
  // Red 40 -> 0 (the first point), 130 -> 127 (c = 90 / 180 = 0.5: 0.5 * 255 = 127.5,
  // truncated), 230 -> 255 (held above the last x).
  EXPECT_EQ(c.Table(ieccRed)[40], 0);
  EXPECT_EQ(c.Table(ieccRed)[130], 127);
  EXPECT_EQ(c.Table(ieccRed)[230], 255);
  // Blue 255 -> 0 through its own curve, the all-channel curve is now the identity.
  TIEBitmap b = test::RowOf({Px(130, 128, 255)});
  c.ApplyCurve(b);
  EXPECT_EQ(b.RGBRow(0)[0], Px(127, 64, 0));
}

}  // namespace
}  // namespace vantrel
