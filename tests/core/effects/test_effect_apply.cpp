// The dispatch: each record reaches its algorithm with the right fields in the right places.
// Expected pixels are worked out from the algorithms' documented formulas.
#include "core/effects/effect_apply.h"

#include <gtest/gtest.h>

#include "core/effects/effects_list.h"

namespace vantrel {
namespace {

// Every pixel starts the same, so reading back any one pixel stands for the whole result.
TIEBitmap Solid(int w, int h, TRGB c) {
  TIEBitmap b(w, h, PixelFormat::BGR24);
  b.Fill(c);
  return b;
}

// Only Operation is set; every other field keeps its default, so each test sets just the fields it
// exercises.
TIEImageEffect Record(TPreviewEffect op) {
  TIEImageEffect e;
  e.Operation = op;
  return e;
}

// The order matters: gamma first would give Round(255 * (100 / 255)^0.5) = 160, and exposure then
// 240, not 196.
TEST(EffectApply, ToneRecordRunsExposureThenGamma) {
  TIEBitmap b = Solid(2, 2, CreateRGB(100, 100, 100));
  TIEImageEffect e = Record(peBrightnessContrastExposure);
  e.BrightnessContrastExposure_Exposure = 50;  // Trunc(100 * 1.5) = 150
  e.BrightnessContrastExposure_Gamma = 2.0;    // Round(255 * (150 / 255)^0.5) = Round(195.58)
  EXPECT_TRUE(ApplyEffect(b, e));
  EXPECT_EQ(b.GetPixel(1, 1), CreateRGB(196, 196, 196));
}

// Each channel is offset on its own and clamped: 100 + 10 = 110, 100 - 5 = 95, 100 + 200 = 300
// becomes 255.
TEST(EffectApply, ColourBalanceMasterIsAPlainOffset) {
  TIEBitmap b = Solid(2, 1, CreateRGB(100, 100, 100));
  TIEImageEffect e = Record(peRGB);
  e.RGB_R_ = 10;
  e.RGB_G = -5;
  e.RGB_B = 200;
  EXPECT_TRUE(ApplyEffect(b, e));
  EXPECT_EQ(b.GetPixel(0, 0), CreateRGB(110, 95, 255));
}

// Red holds x and green holds y, so each pixel left after the crop shows where it came from. Left
// 1 and bottom 1 turn 4 x 3 into 3 x 2, and the new (2, 1) is the old (3, 1).
TEST(EffectApply, CropMarginsInTheirOrder) {
  TIEBitmap b(4, 3, PixelFormat::BGR24);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) b.SetPixel(x, y, CreateRGB(uint8_t(x), uint8_t(y), 0));
  }
  TIEImageEffect e = Record(peCrop);
  e.Crop_Left = 1;
  e.Crop_Top = 0;
  e.Crop_Right = 0;
  e.Crop_Bottom = 1;
  EXPECT_TRUE(ApplyEffect(b, e));
  ASSERT_EQ(b.Width(), 3);
  ASSERT_EQ(b.Height(), 2);
  EXPECT_EQ(b.GetPixel(0, 0), CreateRGB(1, 0, 0));
  EXPECT_EQ(b.GetPixel(2, 1), CreateRGB(3, 1, 0));
}

TEST(EffectApply, CropMarginsOnAPreviewAreScaledAndRoundedHalfToEven) {
  // A 40 x 30 preview of a 100 x 75 photo: the scale is 0.4 both ways. Margins 5, 10, 15, 25
  // of the photo become Round(2.0) = 2, Round(4.0) = 4, Round(6.0) = 6, Round(10.0) = 10; at
  // 0.25 across, 10 gives Round(2.5) = 2 (half to even) and 15 gives Round(3.75) = 4.
  struct Case {
    // The x factor scales the left and right margins; the y factor scales top and bottom.
    PreviewScale scale;
    int left, top, right, bottom, width, height;
  } cases[] = {
      {{0.4, 0.4}, 5, 10, 15, 25, 40 - 2 - 6, 30 - 4 - 10},
      {{0.25, 1.0}, 10, 1, 15, 2, 40 - 2 - 4, 30 - 1 - 2},
      {{1.0, 1.0}, 3, 4, 5, 6, 40 - 3 - 5, 30 - 4 - 6},
  };
  // The second case gives 40 - 2 - 4 = 34 across, while its vertical factor of 1.0 leaves margins
  // 1 and 2 unscaled.
  for (const Case& c : cases) {
    TIEBitmap b = Solid(40, 30, CreateRGB(9, 8, 7));
    TIEImageEffect e = Record(peCrop);
    e.Crop_Left = c.left;
    e.Crop_Top = c.top;
    e.Crop_Right = c.right;
    e.Crop_Bottom = c.bottom;
    EXPECT_TRUE(ApplyEffect(b, e, c.scale));
    EXPECT_EQ(b.Width(), c.width);
    EXPECT_EQ(b.Height(), c.height);
    EXPECT_EQ(e.Crop_Left, c.left);  // the record is only read
  }
}

// Red holds 10 * y + x. The mirror turns row 0 from 0, 1, 2 into 2, 1, 0, and row 1 into 12, 11,
// 10. The turn then takes the 3 x 2 image to 2 x 3.
TEST(EffectApply, RotateRecordMirrorsThenTurns) {
  TIEBitmap b(3, 2, PixelFormat::BGR24);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) b.SetPixel(x, y, CreateRGB(uint8_t(10 * y + x), 0, 0));
  }
  TIEImageEffect e = Record(peRotate);
  e.Flip_Horz = true;
  EXPECT_TRUE(ApplyEffect(b, e));  // angle 0: the mirror only
  EXPECT_EQ(b.GetPixel(0, 0).r, 2);
  e.Flip_Horz = false;
  e.Rotate_Angle = 90;  // quarter turn to the left: (x, y) -> (y, W - 1 - x)
  EXPECT_TRUE(ApplyEffect(b, e));
  ASSERT_EQ(b.Width(), 2);
  ASSERT_EQ(b.Height(), 3);
  EXPECT_EQ(b.GetPixel(0, 2).r, 2);   // was (0, 0)
  EXPECT_EQ(b.GetPixel(1, 0).r, 10);  // was (2, 1)
}

// Neutral records (default levels, an unparseable curve, disabled HSL colour) report true.
// Unsupported methods or operations report false. Either way the pixels stay as they were.
TEST(EffectApply, NeutralAndMalformedRecordsLeaveThePixels) {
  const TIEBitmap original = Solid(3, 3, CreateRGB(12, 34, 56));
  struct Case {
    TIEImageEffect effect;
    bool carriedOut;
  };
  std::vector<Case> cases;
  cases.push_back({Record(peLevels), true});
  TIEImageEffect curve = Record(peColorCurve);
  curve.ColorCurve_CurvePoints = "this is no curve";
  cases.push_back({curve, true});
  TIEImageEffect sepia = Record(peHSLCol);  // HSL_Col_Enabled false
  cases.push_back({sepia, true});
  TIEImageEffect otherMethod = Record(peOtherEffects);
  otherMethod.OtherEffect_Method = 5;
  cases.push_back({otherMethod, false});
  TIEImageEffect gainOffset = Record(peAutoEnhance);
  gainOffset.AutoEnhance_Method = 2;
  cases.push_back({gainOffset, false});
  cases.push_back({Record(peAll), false});
  cases.push_back({Record(peSharpen), false});
  cases.push_back({Record(static_cast<TPreviewEffect>(200)), false});
  for (const Case& c : cases) {
    // A fresh copy per case keeps one case's result from reaching the next.
    TIEBitmap b = original;
    // The record's text is printed on failure to show which case broke.
    EXPECT_EQ(ApplyEffect(b, c.effect), c.carriedOut) << c.effect.AsString();
    EXPECT_TRUE(b.SamePixels(original)) << c.effect.AsString();
  }
}

// A Gray8 bitmap is converted to BGR24 only when an effect runs; an operation that does nothing
// keeps the original format.
TEST(EffectApply, OtherFormatsAreWorkedOnAs24BitColour) {
  TIEBitmap gray(2, 2, PixelFormat::Gray8);
  gray.Fill(CreateRGB(100, 100, 100));
  TIEImageEffect e = Record(peRGB);
  e.RGB_R_ = 1;
  EXPECT_TRUE(ApplyEffect(gray, e));
  EXPECT_EQ(gray.Format(), PixelFormat::BGR24);
  EXPECT_EQ(gray.GetPixel(0, 0), CreateRGB(101, 100, 100));

  TIEBitmap untouched(2, 2, PixelFormat::Gray8);
  EXPECT_FALSE(ApplyEffect(untouched, Record(peAll)));
  EXPECT_EQ(untouched.Format(), PixelFormat::Gray8);
}

// The result counts the records carried out. The disabled +100 is skipped and peAll does nothing,
// so only +10 and the crop count: red 5 + 10 = 15 and width 3 - 1 = 2.
TEST(EffectApply, AListAppliesItsEnabledRecordsInOrder) {
  TIEImageEffectsList records;
  records.Items(records.Add(peRGB)).RGB_R_ = 10;
  TIEImageEffect& off = records.Items(records.Add(peRGB));
  off.RGB_R_ = 100;
  off.Enabled = false;
  TIEImageEffect& crop = records.Items(records.Add(peCrop));
  crop.Crop_Left = 1;
  records.Add(peAll);
  TIEBitmap b = Solid(3, 1, CreateRGB(5, 0, 0));
  EXPECT_EQ(ApplyEffects(b, records), 2);
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(b.GetPixel(0, 0), CreateRGB(15, 0, 0));
}

// Consecutive table steps are composed into one pass: the bytes of applying each record on its
// own, whatever the order, with other records (which break a run) between them, on noise and
// on a grey bitmap (worked on as 24-bit colour either way); and the bytes of the engine's own
// full-resolution Apply.
TEST(EffectApply, AListFoldsItsTableStepsWithoutChangingAByte) {
  // A pool of records that are table steps mixed with ones that are not, so random lists contain
  // runs broken in varied places.
  std::vector<TIEImageEffect> kinds;
  {
    TIEImageEffect e = Record(peBrightnessContrastExposure);
    e.BrightnessContrastExposure_Exposure = 20;
    e.BrightnessContrastExposure_Contrast = -30;
    e.BrightnessContrastExposure_Gamma = 1.3;
    kinds.push_back(e);                                // a table step
    // The earlier tone fields stay set; only Shadows is added.
    e.BrightnessContrastExposure_Shadows = 15;         // a tone range: not a table step
    kinds.push_back(e);
    TIEImageEffect l = Record(peLevels);
    l.Levels_Shadow_ = 12;
    l.Levels_MidTone = 140;
    l.Levels_Highlight = 240;
    // One record per Levels channel value, 0 to 3.
    for (int channel : {0, 1, 2, 3}) {
      l.Levels_Channel = channel;
      kinds.push_back(l);
    }
    TIEImageEffect c = Record(peColorCurve);
    c.ColorCurve_CurvePoints = "0,0,64,56,192,204,255,255|0,10,255,245|0,0,128,150,255,255|0,0,255,255";
    kinds.push_back(c);
    TIEImageEffect g = Record(peRGB);
    g.RGB_R_ = 30;
    g.RGB_G = -20;
    g.RGB_B = 7;
    kinds.push_back(g);
    g.RGB_Range = 2;
    kinds.push_back(g);
    TIEImageEffect crop = Record(peCrop);
    crop.Crop_Left = 3;
    crop.Crop_Bottom = 2;
    kinds.push_back(crop);
    TIEImageEffect turn = Record(peRotate);
    turn.Rotate_Angle = 90;
    kinds.push_back(turn);
    TIEImageEffect sat = Record(peTempTintSat);
    sat.TempTintSat_Temp = 20;
    sat.TempTintSat_Sat = 30;
    kinds.push_back(sat);
  }
  // The bytes come from a linear congruential generator; the top byte of each step is the least
  // regular.
  TIEBitmap noise(41, 29, PixelFormat::BGR24);
  uint32_t seed = 1;
  for (size_t i = 0; i < noise.ByteSize(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    noise.Bits()[i] = static_cast<uint8_t>(seed >> 24);
  }
  const TIEBitmap grey = noise.ConvertedTo(PixelFormat::Gray8);
  for (int round = 0; round < 60; ++round) {
    TIEImageEffectsList list;
    // Each list holds 1 to 7 records.
    const int count = 1 + static_cast<int>((seed >> 8) % 7);
    for (int i = 0; i < count; ++i) {
      seed = seed * 1664525u + 1013904223u;
      // Both lines compute the same index from one seed, so the operation added and the fields
      // assigned come from the same kind.
      TIEImageEffect& e = list.Items(list.Add(kinds[(seed >> 16) % kinds.size()].Operation));
      e.Assign(kinds[(seed >> 16) % kinds.size()]);
      // Roughly one record in five is disabled.
      e.Enabled = (seed >> 8) % 5 != 0;
    }
    for (const TIEBitmap* source : {static_cast<const TIEBitmap*>(&noise), &grey}) {
      // The reference result applies each enabled record on its own, in list order.
      TIEBitmap oneByOne = *source;
      for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i).Enabled) ApplyEffect(oneByOne, list.Items(i));
      TIEBitmap folded = *source;
      ApplyEffects(folded, list);
      EXPECT_TRUE(folded.SamePixels(oneByOne)) << "round " << round;

      // A third path: an enabled chain attached to its own copy, baked by the engine's Apply.
      TIEBitmap engine = *source;
      TIEImageEffectsList chain(&engine);
      chain.SetEnabled(true);
      for (int i = 0; i < list.Count(); ++i) chain.Items(chain.Add(list.Items(i).Operation)).Assign(list.Items(i));
      chain.Apply();
      EXPECT_TRUE(folded.SamePixels(engine)) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace vantrel
