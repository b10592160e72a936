#include <gtest/gtest.h>

#include <string>

#include "core/proc/color_curve.h"
#include "core/util/error.h"
#include "proc_test_util.h"

namespace vantrel {
namespace {

using test::Px;

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return {};
}

TEST(ColorCurve, ResetCurvesAreIdentityAndWriteTheirText) {
  TIEColorCurve c;
  EXPECT_EQ(c.WriteCurveToStr(), "0,0,255,255|0,0,255,255|0,0,255,255|0,0,255,255");
  EXPECT_FALSE(c.CurveSpecified());
  for (TIECurveChannel ch : {ieccRGB, ieccRed, ieccGreen, ieccBlue})
    EXPECT_TRUE(IsIdentityTable(c.Table(ch)));
  const TIEBitmap before = test::Noise(21, 4);
  TIEBitmap b = before;
  c.ApplyCurve(b);
  EXPECT_TRUE(b.SamePixels(before));
}

// Values worked out from the spline by hand (see the comments for the numbers).
TEST(ColorCurve, TableValues) {
  struct Case {
    const char* text;
    int x;
    int expected;
  };
  const Case cases[] = {
      // Three points: P1 = 6 (55/127 - 200/128) / 510 = -0.013287; the middle point is exact.
      {"0,0,128,200,255,255", 128, 200},
      // c = e = 0.5: 100 + 128^2 (-0.375 P1) / 6 = 113.606.
      {"0,0,128,200,255,255", 64, 113},
      // Inversion: 255 (1 - 128/255) in single precision is 126.99999, truncated.
      {"0,255,255,0", 128, 126},
      {"0,255,255,0", 64, 191},
      {"0,255,255,0", 0, 255},
      {"0,255,255,0", 255, 0},
      // Four points, one elimination step: P1 = 0.027405, P2 = -0.026574.
      {"0,0,85,50,170,200,255,255", 42, 12},    // 24.706 - 12.325
      {"0,0,85,50,170,200,255,255", 128, 125},  // 125.882 - 0.279
      {"0,0,85,50,170,200,255,255", 200, 231},  // 219.412 + 12.037
      // Outside the first and last x the end values hold.
      {"40,10,220,250", 0, 10},
      {"40,10,220,250", 39, 10},
      {"40,10,220,250", 130, 130},
      {"40,10,220,250", 255, 250},
  };
  for (const Case& c : cases) {
    TIEColorCurve curve;
    curve.ReadCurveFromStr(c.text);
    EXPECT_EQ(curve.Table(ieccRGB)[c.x], c.expected) << c.text << " at " << c.x;
  }
}

TEST(ColorCurve, ApplyComposesChannelCurveThenAllChannelCurve) {
  TIEColorCurve c;
  c.ReadCurveFromStr("0,255,255,0|0,0,255,128");
  // Red 255 -> Red 128 -> RGB 126; green 64 -> 191; blue 128 -> 126; red 128 -> 64 -> 191.
  TIEBitmap b = test::RowOf({Px(255, 64, 128), Px(128, 0, 255)});
  c.ApplyCurve(b);
  EXPECT_EQ(b.RGBRow(0)[0], Px(126, 191, 126));
  EXPECT_EQ(b.RGBRow(0)[1], Px(191, 255, 0));
}

TEST(ColorCurve, OnlyTheFirstGroupChangesOnlyTheAllChannelCurve) {
  TIEColorCurve c;
  c.ReadCurveFromStr("0,0,128,200,255,255");
  EXPECT_EQ(c.WriteCurveToStr(), "0,0,128,200,255,255|0,0,255,255|0,0,255,255|0,0,255,255");
  TIEBitmap b = test::RowOf({Px(128, 128, 128)});
  c.ApplyCurve(b);
  EXPECT_EQ(b.RGBRow(0)[0], Px(200, 200, 200));
}

TEST(ColorCurve, CurveSpecified) {
  const struct {
    const char* text;
    bool specified;
  } cases[] = {
      {"0,0,255,255", false},
      {"40,0,220,255", false},  // x is not looked at
      {"0,0,255,254", true},
      {"0,1,255,255", true},
      {"0,0,128,128,255,255", true},  // three points, even on the diagonal
      {"0,0,255,255|0,0,255,255|0,0,255,255|0,0,200,255", false},
      {"0,0,255,255|0,0,255,255|0,0,255,255|0,0,255,200", true},
  };
  for (const auto& c : cases) {
    TIEColorCurve curve;
    curve.ReadCurveFromStr(c.text);
    EXPECT_EQ(curve.CurveSpecified(), c.specified) << c.text;
  }
}

TEST(ColorCurve, TextReadingDetails) {
  TIEColorCurve c;
  c.ReadCurveFromStr("  0,0,255,255,7 | 0, 10 ,255,xyz ");  // odd item ignored, xyz reads as 0
  EXPECT_EQ(c.WriteCurveToStr(), "0,0,255,255|0,10,255,0|0,0,255,255|0,0,255,255");
  const std::string text = "0,0,30,60,100,90,255,255|0,20,255,235|0,0,128,100,255,255|0,0,255,255";
  c.ReadCurveFromStr(text);
  EXPECT_EQ(c.WriteCurveToStr(), text);
  TIEColorCurve d;
  d.ReadCurveFromStr(c.WriteCurveToStr());
  for (TIECurveChannel ch : {ieccRGB, ieccRed, ieccGreen, ieccBlue})
    EXPECT_EQ(d.Table(ch), c.Table(ch));
}

// Malformed text never writes outside the model: the bad group and everything after it are
// rejected, the curves read before it stay.
TEST(ColorCurve, MalformedTextIsRejected) {
  std::string points33;
  for (int i = 0; i < 33; ++i) points33 += (i ? "," : "") + std::to_string(i * 7) + ",0";
  std::string points32;
  for (int i = 0; i < 32; ++i) points32 += (i ? "," : "") + std::to_string(i * 8) + ",9";
  const struct {
    std::string text;
    int groupsRead;
  } cases[] = {
      {"0,0,255,255|0,0,255,255|0,0,255,255|0,0,255,255|0,0,255,255", 4},  // five groups
      {points33, 0},
      {"0,0,128,200,255,255|" + points33, 1},
      {"0,0", 0},                        // one point
      {"", 0},                           // no point
      {"0,0,128,200,255,255|", 1},       // empty second group
      {"0,0,200,100,100,50,255,255", 0},  // descending x
      {"0,0,100,50,100,60,255,255", 0},   // repeated x
      {"0,0,256,255", 0},                 // x outside the table
      {"-1,0,255,255", 0},
      {"0,0,99999999999,255", 0},         // too large: reads as 0, so x repeats
      {"0,0,255,255|0,0,255,255|0,0,255,255|" + points33, 3},
  };
  for (const auto& c : cases) {
    TIEColorCurve curve;
    curve.ReadCurveFromStr("10,20,245,235|10,20,245,235|10,20,245,235|10,20,245,235");
    EXPECT_EQ(ErrorOf([&] { curve.ReadCurveFromStr(c.text); }), "Unsupported curve format")
        << c.text;
    for (int k = 0; k < 4; ++k) {
      const CurvePoint first = curve.Point(static_cast<TIECurveChannel>(k), 0);
      EXPECT_EQ(first == (CurvePoint{10, 20}), k >= c.groupsRead) << c.text << " curve " << k;
    }
  }
  TIEColorCurve full;
  full.ReadCurveFromStr(points32);  // exactly 32 points is fine
  EXPECT_EQ(full.GetCurvePointCount(), 32);
}

TEST(ColorCurve, EditingRules) {
  TIEColorCurve c;
  int changes = 0;
  c.OnChange = [&] { ++changes; };
  c.SetChannel(ieccGreen);
  EXPECT_EQ(c.AddCurvePoint(100, 50), 1);
  EXPECT_EQ(c.AddCurvePoint(100, 70), 1);  // same x: y replaced
  EXPECT_EQ(c.GetCurvePointCount(), 3);
  EXPECT_EQ(c.GetCurvePoint(1), (CurvePoint{100, 70}));
  EXPECT_EQ(c.PointCount(ieccRGB), 2);  // other curves untouched
  EXPECT_EQ(changes, 2);

  c.MoveCurvePoint(1, 300, 80);  // x beyond the last point: only y moves
  EXPECT_EQ(c.GetCurvePoint(1), (CurvePoint{100, 80}));
  c.MoveCurvePoint(1, 120, 90);
  EXPECT_EQ(c.GetCurvePoint(1), (CurvePoint{120, 90}));
  c.MoveCurvePoint(0, 120, 5);  // the first point cannot reach the second
  EXPECT_EQ(c.GetCurvePoint(0), (CurvePoint{0, 5}));
  c.MoveCurvePoint(2, 119, 250);  // nor the last the one before
  EXPECT_EQ(c.GetCurvePoint(2), (CurvePoint{255, 250}));
  EXPECT_EQ(changes, 6);

  EXPECT_EQ(ErrorOf([&] { c.DeleteCurvePoint(2); }), "You cannot delete the first and last points.");
  EXPECT_EQ(ErrorOf([&] { c.DeleteCurvePoint(0); }), "You cannot delete the first and last points.");
  c.DeleteCurvePoint(1);
  EXPECT_EQ(c.GetCurvePointCount(), 2);
  EXPECT_EQ(ErrorOf([&] { c.DeleteCurvePoint(1); }), "You cannot delete the first and last points.");
  EXPECT_EQ(changes, 7);

  for (int x = 1; c.GetCurvePointCount() < 32; ++x) c.AddCurvePoint(x, x);
  EXPECT_EQ(ErrorOf([&] { c.AddCurvePoint(200, 3); }), "You cannot add more than 32 points");
  EXPECT_EQ(c.GetCurvePointCount(), 32);
  c.AddCurvePoint(5, 3);  // replacing y is no addition
  EXPECT_EQ(c.GetCurvePoint(5), (CurvePoint{5, 3}));

  const int before = changes;
  c.ResetChannelCurve(ieccGreen);
  c.ResetAllCurves();
  EXPECT_EQ(changes, before + 2);
  EXPECT_FALSE(c.CurveSpecified());
  EXPECT_EQ(c.Channel(), ieccGreen);
}

}  // namespace
}  // namespace vantrel
