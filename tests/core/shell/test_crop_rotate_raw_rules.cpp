// Crop margins from a preview selection, the fine angle's text and slider, the crop frame's
// aspect choices, and the RAW panel's number boxes, engine and size boxes, against values worked
// out by hand.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/effects/effects_list.h"
#include "core/shell/crop_rotate_rules.h"
#include "core/shell/raw_option_rules.h"

namespace vantrel {
namespace {

TEST(CropMargins, PreviewScaleAndMarginsTable) {
  struct Case {
    int w0, h0;
    double scale;
  };
  // 6000 x 4000: c = min(sqrt(2e6 / 24e6), 1600 / 6000) = 0.2667 -> 3.75 (preview 1600 x 1067);
  // 1600 x 1200 holds 1,920,000 pixels -> 1; 2000 x 1000: c = min(1, 0.8) -> 1.25.
  const Case cases[] = {{6000, 4000, 3.75}, {1600, 1200, 1.0}, {2000, 1000, 1.25}, {1000, 2000, 1.25}};
  for (const Case& c : cases) {
    TIEBitmap owner(c.w0, c.h0, PixelFormat::BGR24);
    TIEImageEffectsList chain(&owner);
    EXPECT_EQ(chain.GetPreviewScale(), 1.0);  // a disabled chain
    chain.SetEnabled(true);
    EXPECT_DOUBLE_EQ(chain.GetPreviewScale(), c.scale) << c.w0 << " x " << c.h0;
  }
  // (100, 50, 1200 x 800) on the 1600 x 1067 preview at 3.75: 375, 187.5 -> 188 (halves to
  // even), (1600 - 1300) * 3.75 = 1125, (1067 - 850) * 3.75 = 813.75 -> 814.
  EXPECT_EQ(CropMarginsFromSelection(100, 50, 1200, 800, 1600, 1067, 3.75), (CropMargins{375, 188, 1125, 814}));
  // Halves to even: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2.
  EXPECT_EQ(CropMarginsFromSelection(1, 3, 2, 1, 8, 8, 0.5), (CropMargins{0, 2, 2, 2}));
  // The whole picture selected: no margin.
  EXPECT_EQ(CropMarginsFromSelection(0, 0, 1600, 1067, 1600, 1067, 3.75), (CropMargins{}));
}

TEST(FineAngle, TextSliderAndLenientParsing) {
  struct Format {
    int position;
    const char* point;
    const char* comma;
  };
  for (const Format& f : {Format{25, "2.5", "2,5"}, Format{-30, "-3", "-3"}, Format{0, "0", "0"},
                          Format{100, "10", "10"}, Format{-1, "-0.1", "-0,1"}}) {
    EXPECT_EQ(AngleTextOfPosition(f.position, '.'), f.point);
    EXPECT_EQ(AngleTextOfPosition(f.position, ','), f.comma);
  }
  struct Parse {
    const char* text;
    char sep;
    std::optional<double> value;
  };
  for (const Parse& p : {Parse{"2,5", '.', 2.5}, Parse{"2.5", '.', 2.5}, Parse{"2.5", ',', 2.5},
                         Parse{"2,5", ',', 2.5}, Parse{"0.00", '.', 0.0}, Parse{" -1.5 ", '.', -1.5},
                         Parse{"abc", '.', std::nullopt}, Parse{"", '.', std::nullopt},
                         Parse{"1,2,3", '.', std::nullopt}, Parse{"12", '.', 12.0}}) {
    EXPECT_EQ(ParseLenientNumber(p.text, p.sep), p.value) << p.text << " " << p.sep;
  }
  EXPECT_EQ(AngleSliderPosition(2.5), 25);
  EXPECT_EQ(AngleSliderPosition(0.25), 2);  // 2.5 -> 2, halves to even
  EXPECT_EQ(AngleSliderPosition(0.35), 4);  // 3.5 -> 4
  EXPECT_EQ(AngleSliderPosition(45), 100);  // the slider clamps; the parameter keeps 45
  EXPECT_EQ(AngleSliderPosition(-45), -100);
  // "0.00" enables the straightening slot although its angle is 0.
  EXPECT_TRUE(AngleTextEnablesStraightening("0.00"));
  for (const char* off : {"0", "0.0", "0,0"}) EXPECT_FALSE(AngleTextEnablesStraightening(off));
}

TEST(CropAspect, ChoicesRatiosAndInitialFrames) {
  EXPECT_STREQ(CropAspectAt(0).caption, "Original");
  EXPECT_STREQ(CropAspectAt(1).caption, "Free");
  EXPECT_DOUBLE_EQ(CropAspectRatio(CropAspect::Original, 1600, 1067), 1600.0 / 1067.0);
  EXPECT_EQ(CropAspectRatio(CropAspect::Free, 1600, 1067), 0.0);
  struct Case {
    CropAspect aspect;
    IntRect frame;  // on a 1600 x 1000 picture
  };
  const Case cases[] = {
      {CropAspect::Original, {0, 0, 1600, 1000}}, {CropAspect::Free, {0, 0, 1600, 1000}},
      {CropAspect::Square, {300, 0, 1000, 1000}}, {CropAspect::R4x3, {133, 0, 1333, 1000}},
      {CropAspect::R3x2, {50, 0, 1500, 1000}},    {CropAspect::R16x9, {0, 50, 1600, 900}},
      {CropAspect::R3x4, {425, 0, 750, 1000}},    {CropAspect::R2x3, {466, 0, 667, 1000}},
      {CropAspect::R9x16, {518, 0, 563, 1000}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InitialCropFrame(c.aspect, 1600, 1000), c.frame) << CropAspectAt(static_cast<int>(c.aspect)).caption;
}

TEST(RawNumbers, DefaultsTypingAndSliders) {
  // Defaults: gamma 2.222 -> slider 45, box "2.22"; slope 4.5 -> 45, "4.50"; bright 1 -> 10, "1.00".
  EXPECT_EQ(kRawGammaRule.PositionOfValue(2.222), 45);
  EXPECT_EQ(kRawGammaSlopeRule.PositionOfValue(4.5), 45);
  EXPECT_EQ(kRawBrightRule.PositionOfValue(1.0), 10);
  EXPECT_EQ(FormatTwoDecimals(2.222, '.'), "2.22");
  EXPECT_EQ(FormatTwoDecimals(4.5, ','), "4,50");
  struct Typed {
    const RawNumberRule* rule;
    const char* text;
    int position;
    const char* box;  // the slider's value written back with two decimals
  };
  const Typed cases[] = {
      {&kRawGammaRule, "0.5", 100, "1.00"},    // 200 -> the slider's maximum
      {&kRawGammaRule, "abc", 45, "2.22"},     // 2.222 -> Trunc(45.004) = 45 -> 100 / 45
      {&kRawGammaRule, "0", 45, "2.22"},       // no position for 0: the default
      {&kRawGammaRule, "3", 33, "3.03"},       // Trunc(33.3)
      {&kRawGammaRule, "150", 1, "100.00"},    // the slider's minimum
      {&kRawGammaSlopeRule, "4.57", 45, "4.50"},
      {&kRawGammaSlopeRule, "x", 45, "4.50"},
      {&kRawGammaSlopeRule, "12", 100, "10.00"},
      {&kRawBrightRule, "1.99", 19, "1.90"},
      {&kRawBrightRule, "-1", 0, "0.00"},
      {&kRawBrightRule, "", 10, "1.00"},
  };
  for (const Typed& t : cases) {
    const int pos = t.rule->PositionFromTyped(t.text, '.');
    EXPECT_EQ(pos, t.position) << t.rule->option << " " << t.text;
    EXPECT_EQ(FormatTwoDecimals(t.rule->ValueOfPosition(pos), '.'), t.box) << t.rule->option << " " << t.text;
  }
}

TEST(RawEngineAndSize, ItemsAndEnabledStates) {
  EXPECT_EQ(EngineOfItem(0), RawEngine::DLL);
  EXPECT_EQ(EngineOfItem(1), RawEngine::WIC);
  EXPECT_EQ(EngineOfItem(2), RawEngine::Legacy);
  EXPECT_EQ(ItemOfEngine(RawEngine::DLL), 0);
  EXPECT_EQ(ItemOfEngine(RawEngine::Legacy), 2);
  EXPECT_EQ(ItemOfEngine(RawEngine::Automatic), -1);
  EXPECT_EQ(ItemOfEngine(RawEngine::Native), -1);
  TIOParams p;
  for (int item = 0; item < 4; ++item) {
    ApplySizeItem(item, p);
    EXPECT_EQ(p.GetThumbnail, item == 0);
    EXPECT_EQ(p.RAW_GetEmbeddedJpeg, item == 1);
    EXPECT_EQ(p.RAW_HalfSize, item == 2);
  }
  // WIC ignores these options: their controls (and labels) are off while it is chosen.
  const std::set<std::string> offForWic = {"Gamma:",         "Four Color RGB",     "Quick Interpolate",
                                           "Use Camera WB",  "Auto White Balance", "Auto Adjust Colors",
                                           "Color Space:"};
  ASSERT_EQ(RawPanelControls().size(), 14u);
  for (const RawControlDecl& c : RawPanelControls()) {
    const bool off = offForWic.count(c.label) > 0;
    EXPECT_EQ(RawControlEnabledForEngine(c, RawEngine::WIC), !off) << c.label;
    EXPECT_TRUE(RawControlEnabledForEngine(c, RawEngine::DLL)) << c.label;
    EXPECT_TRUE(RawControlEnabledForEngine(c, RawEngine::Automatic)) << c.label;
  }
  EXPECT_TRUE(RawAutoBrightnessEnabled(RawEngine::DLL));
  EXPECT_FALSE(RawAutoBrightnessEnabled(RawEngine::Legacy));
  EXPECT_FALSE(RawAutoBrightnessEnabled(RawEngine::Automatic));
}

}  // namespace
}  // namespace vantrel
