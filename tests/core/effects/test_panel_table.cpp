// The panel declarations and the text rules of the edit boxes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/effects/effect_fields.h"
#include "core/effects/panel_table.h"
#include "core/effects/standard_chain.h"
#include "core/util/error.h"

namespace vantrel {
namespace {

TEST(PanelTable, ColumnOrderAndSlots) {
  const char* captions[] = {"RAW", "Light", "Levels", "Tint", "Color Balance", "Replace Color",
                            "Color Curve", "Sepia", "Lens Corrections", "Rotate", "Crop"};
  const int slots[] = {-1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  ASSERT_EQ(AdjustmentPanels().size(), 11u);
  for (size_t i = 0; i < 11; ++i) {
    EXPECT_STREQ(AdjustmentPanels()[i].caption, captions[i]);
    EXPECT_EQ(AdjustmentPanels()[i].slot, slots[i]);
  }
  EXPECT_EQ(PanelForSlot(0), nullptr);  // the toolbar's auto-enhance buttons
  EXPECT_STREQ(PanelForSlot(kSlotLevels)->objectName, "catpanLevels");
}

TEST(PanelTable, EveryFieldAndNameExistsOnce) {
  std::set<std::string> names;
  for (const PanelDecl& p : AdjustmentPanels()) {
    EXPECT_TRUE(names.insert(p.objectName).second) << p.objectName;
    EXPECT_TRUE(names.insert(p.defaultsButton).second) << p.defaultsButton;
    for (const PanelControlDecl& c : p.controls) {
      EXPECT_TRUE(names.insert(c.editName).second) << c.editName;
      if (c.sliderName) {
        EXPECT_TRUE(names.insert(c.sliderName).second) << c.sliderName;
      }
      if (c.field) {
        TIEImageEffect e;
        EXPECT_NO_THROW(EffectFieldNumber(e, c.field)) << c.field;
      }
      // The default text is a neutral text and the fallback's text, except for the drop-downs.
      if (c.kind != PanelControlKind::DropDown && c.kind != PanelControlKind::CheckBox) {
        EXPECT_TRUE(IsNeutralText(c, DefaultText(c))) << c.editName;
        EXPECT_EQ(PanelIntegerOr(DefaultText(c), -999), c.fallback) << c.editName;
      }
    }
  }
}

TEST(PanelTable, IntegerText) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  };
  const Case cases[] = {{"0", 0},          {"-0", 0},       {"00", 0},         {"+12", 12},   {" 7 ", 7},
                        {"500", 500},      {"-2147483648", INT32_MIN},          {"abc", {}},   {"", {}},
                        {"1.5", {}},       {"12a", {}},     {"99999999999", {}}, {"-", {}}};
  for (const Case& c : cases) EXPECT_EQ(ParsePanelInteger(c.text), c.value) << c.text;
  EXPECT_EQ(PanelIntegerOr("abc", 181), 181);
}

TEST(PanelTable, DecimalText) {
  EXPECT_EQ(PanelDecimalText(1.0, '.'), "1");
  EXPECT_EQ(PanelDecimalText(2.3, '.'), "2.3");
  EXPECT_EQ(PanelDecimalText(2.3, ','), "2,3");
  EXPECT_EQ(PanelDecimalText(-0.5, ','), "-0,5");
  EXPECT_EQ(ParsePanelDecimal("2,5", ','), 2.5);
  EXPECT_EQ(ParsePanelDecimal("2.5", ','), std::nullopt);  // not this locale's form
  EXPECT_EQ(ParsePanelDecimal("2.5", '.'), 2.5);
  EXPECT_EQ(ParsePanelDecimal("x", '.'), std::nullopt);
}

TEST(PanelTable, NeutralTextsAreComparedAsStrings) {
  const PanelDecl* rotate = PanelForSlot(kSlotStraighten);
  ASSERT_NE(rotate, nullptr);
  const PanelControlDecl& angle = rotate->controls[0];
  for (const char* t : {"0", "0.0", "0,0"}) EXPECT_TRUE(IsNeutralText(angle, t)) << t;
  for (const char* t : {"00", "-0", "0.00", ""}) EXPECT_FALSE(IsNeutralText(angle, t)) << t;
  EXPECT_EQ(DefaultText(angle), "0");
}

TEST(PanelTable, FieldWritesByName) {
  TIEImageEffect e;
  SetEffectFieldNumber(e, "Levels_Highlight", 300);  // low eight bits
  EXPECT_EQ(e.Levels_Highlight, 44);
  SetEffectFieldNumber(e, "Levels_Shadow_", -1);
  EXPECT_EQ(e.Levels_Shadow_, 255);
  SetEffectFieldNumber(e, "BrightnessContrastExposure_Contrast", 500);  // unclamped
  EXPECT_EQ(e.BrightnessContrastExposure_Contrast, 500);
  SetEffectFieldNumber(e, "BrightnessContrastExposure_Gamma", 2.3);
  EXPECT_EQ(e.BrightnessContrastExposure_Gamma, 2.3);
  SetEffectFieldNumber(e, "HSL_Col_Enabled", 1);
  EXPECT_TRUE(e.HSL_Col_Enabled);
  SetEffectFieldNumber(e, "ColorCurve_Channel", 2);
  EXPECT_EQ(EffectFieldNumber(e, "ColorCurve_Channel"), 2.0);
  SetEffectFieldText(e, "ColorCurve_CurvePoints", "0,0,255,255");
  EXPECT_EQ(EffectFieldText(e, "ColorCurve_CurvePoints"), "0,0,255,255");
  EXPECT_THROW(SetEffectFieldNumber(e, "NoSuchField", 1), Error);
  EXPECT_THROW(SetEffectFieldNumber(e, "ColorCurve_CurvePoints", 1), Error);
}

TEST(PanelTable, HuePresets) {
  ASSERT_EQ(HueRangePresets().size(), 7u);
  EXPECT_EQ(HueRangePresets()[1].minHue, 335);
  EXPECT_EQ(HueRangePresets()[1].maxHue, 25);
  EXPECT_EQ(HueRangePresets()[6].maxHue, 315);
}

TEST(StandardChain, LayoutIsRecognised) {
  TIEImageEffectsList chain;
  EXPECT_FALSE(IsStandardChain(chain));
  AddStandardChain(chain);
  EXPECT_TRUE(IsStandardChain(chain));
  chain.Items(3).Operation = peRGB;
  EXPECT_FALSE(IsStandardChain(chain));
}

}  // namespace
}  // namespace vantrel
