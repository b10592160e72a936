// The panel declarations and the text rules of the edit boxes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>
#include <variant>

#include "core/effects/effect_fields.h"
#include "core/effects/panel_table.h"
#include "core/effects/standard_chain.h"

namespace vantrel {
namespace {

// Captions and slots are checked in column order; RAW has slot -1, and no panel has slot 0.
TEST(PanelTable, ColumnOrderAndSlots) {
  const char* captions[] = {"RAW", "Light", "Levels", "Tint", "Color Balance", "Replace Color",
                            "Color Curve", "Sepia", "Lens Corrections", "Rotate", "Crop"};
  const int slots[] = {-1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  ASSERT_EQ(AdjustmentPanels().size(), 11u);
  for (size_t i = 0; i < 11; ++i) {
    EXPECT_STREQ(AdjustmentPanels()[i].caption, captions[i]);
    EXPECT_EQ(AdjustmentPanels()[i].slot, slots[i]);
  }
  // PanelForSlot returns nullptr for a slot that no panel declares.
  EXPECT_EQ(PanelForSlot(0), nullptr);  // the toolbar's auto-enhance buttons
  EXPECT_STREQ(PanelForSlot(kSlotLevels)->caption, "Levels");
  EXPECT_STREQ(PanelWithBody(PanelBodyKind::Crop)->caption, "Crop");
  EXPECT_EQ(PanelWithBody(PanelBodyKind::Raw)->slot, -1);
}

TEST(PanelTable, EveryFieldIsEditedOnce) {
  // Every control but the two drop-downs whose panels store what they show edits a field of the
  // record, and no two controls edit the same one.
  std::set<std::string> fields;
  int withoutField = 0;
  for (const PanelDecl& p : AdjustmentPanels()) {
    for (const PanelControlDecl& c : p.controls) {
      if (!HasField(c)) {
        EXPECT_EQ(c.kind, PanelControlKind::DropDown) << c.label;
        ++withoutField;
        continue;
      }
      // The stored form's name of the member, found by the address the member names.
      TIEImageEffect e;
      std::string name;
      for (const EffectField& f : EffectFields()) {
        // Both member pointers are applied to one scratch record; they name the same field exactly
        // when the addresses match, compared through void* because the member types differ.
        const void* a = std::visit([&](auto m) -> const void* { return &(e.*m); }, f.member);
        const void* b = std::visit(
            [&](auto m) -> const void* {
              // A control without a field holds monostate, which gives nullptr and so never
              // matches a member's address.
              if constexpr (std::is_same_v<decltype(m), std::monostate>)
                return nullptr;
              else
                return &(e.*m);
            },
            c.field);
        if (a == b) name = f.name;
      }
      EXPECT_FALSE(name.empty()) << c.label << ": not a stored field";
      // insert returns false on a name already seen, which flags a second control editing the same
      // field.
      EXPECT_TRUE(fields.insert(name).second) << name;
      // The default text is a neutral text and the fallback's text, except for the drop-downs.
      if (c.kind != PanelControlKind::DropDown && c.kind != PanelControlKind::CheckBox) {
        // For an edit box, the default text must count as neutral and must parse back to the
        // declared fallback; -999 would mean a parse failure. It must also be exactly the fallback
        // formatted with '.'.
        EXPECT_TRUE(IsNeutralText(c, DefaultText(c))) << name;
        EXPECT_EQ(PanelIntegerOr(DefaultText(c), -999), c.fallback) << name;
        EXPECT_EQ(ControlValueText(c, c.fallback, '.'), DefaultText(c)) << name;
      }
    }
  }
  EXPECT_EQ(withoutField, 2);  // the hue range and the curve channel
  // Each control with a field adds one distinct name, 32 in all.
  EXPECT_EQ(fields.size(), 32u);
}

// A slider position, the text it puts into its box and the value the box's text is read as agree
// at every position of every slider, with either decimal separator; the record keeps the value.
TEST(PanelTable, SliderTextAndRecordAgreeOnEveryPosition) {
  for (const PanelDecl& p : AdjustmentPanels()) {
    for (const PanelControlDecl& c : p.controls) {
      if (c.kind != PanelControlKind::SliderBox && c.kind != PanelControlKind::GammaBox &&
          c.kind != PanelControlKind::AngleBox)
        continue;
      for (char sep : {'.', ','}) {
        // Positions run from min to max inclusive. The loop requires the position's value, its
        // text, the text parsed back, the slider position of the value and the value read from a
        // record after writing it to agree exactly. ASSERT stops at the first mismatch.
        for (int position = c.min; position <= c.max; ++position) {
          const double value = ValueOfPosition(c, position);
          const std::string text = ControlValueText(c, value, sep);
          ASSERT_EQ(ControlValueOfText(c, text, sep), value) << c.label << " " << position << " '" << text << "'";
          ASSERT_EQ(SliderPositionOf(c, value), position) << c.label << " " << text;
          TIEImageEffect r;
          WriteControlValue(p, c, r, value);
          ASSERT_EQ(ControlValue(r, c), value) << c.label << " " << position;
        }
      }
    }
  }
}

TEST(PanelTable, ValuesOfTypedTexts) {
  const PanelControlDecl& exposure = PanelForSlot(kSlotTone)->controls[3];
  const PanelControlDecl& gamma = PanelForSlot(kSlotTone)->controls[5];
  const PanelControlDecl& angle = PanelForSlot(kSlotStraighten)->controls[0];
  const PanelControlDecl& hueSepia = PanelForSlot(kSlotSepia)->controls[1];
  struct Case {
    const PanelControlDecl& control;
    const char* text;
    char sep;
    double value;
    int position;
  };
  const Case cases[] = {
      {exposure, "abc", '.', 0, 0},   {exposure, "500", '.', 500, 100}, {exposure, "-7", ',', -7, -7},
      {exposure, "1.5", '.', 0, 0},   {hueSepia, "x", '.', 181, 181},   {hueSepia, "400", '.', 400, 359},
      {gamma, "2.3", '.', 2.3, 23},   {gamma, "2,3", ',', 2.3, 23},     {gamma, "2.3", ',', 1, 10},
      {gamma, "0.05", '.', 0.05, 1},  {gamma, "25", '.', 25, 100},      {gamma, "2.39", '.', 2.39, 23},
      {angle, "2,5", '.', 2.5, 25},   {angle, "2.5", ',', 2.5, 25},     {angle, "0.25", '.', 0.25, 2},
      {angle, "0.35", '.', 0.35, 4},  {angle, "45", '.', 45, 100},      {angle, "-45", '.', -45, -100},
      {angle, "zero", '.', 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ControlValueOfText(c.control, c.text, c.sep), c.value) << c.control.label << " " << c.text;
    EXPECT_EQ(SliderPositionOf(c.control, c.value), c.position) << c.control.label << " " << c.text;
  }
  // The box shows a stored value the way the panel formats it: the angle with one decimal at
  // most, the gamma in full.
  EXPECT_EQ(ControlValueText(angle, 2.55, '.'), "2.6");
  // -0.04 rounds to one decimal as zero and is shown without a sign.
  EXPECT_EQ(ControlValueText(angle, -0.04, ','), "0");
  EXPECT_EQ(ControlValueText(gamma, 2.35, ','), "2,35");
  EXPECT_EQ(ControlValueText(exposure, -12, ','), "-12");
}

// A sign and surrounding spaces are accepted and INT32_MIN fits; empty text, a lone sign, trailing
// letters, a decimal point or a value beyond int32 give no value.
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

// The separator is the caller's: the other one is rejected, and a zero fraction is not written.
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

// Neutral texts are matched as exact strings, so "00", "-0" and "0.00" are not neutral even though
// they read as zero.
TEST(PanelTable, NeutralTextsAreComparedAsStrings) {
  const PanelDecl* rotate = PanelForSlot(kSlotStraighten);
  ASSERT_NE(rotate, nullptr);
  const PanelControlDecl& angle = rotate->controls[0];
  for (const char* t : {"0", "0.0", "0,0"}) EXPECT_TRUE(IsNeutralText(angle, t)) << t;
  for (const char* t : {"00", "-0", "0.00", ""}) EXPECT_FALSE(IsNeutralText(angle, t)) << t;
  EXPECT_EQ(DefaultText(angle), "0");
}

// A written value takes the field's own type: 300 into a one-byte field keeps 300 - 256 = 44, -1
// becomes 255, and an int field takes 500 without clamping to the slider.
TEST(PanelTable, ValuesWrittenAsTheFieldKeepsThem) {
  const PanelDecl& levels = *PanelForSlot(kSlotLevels);
  const PanelDecl& light = *PanelForSlot(kSlotTone);
  const PanelDecl& sepia = *PanelForSlot(kSlotSepia);
  const PanelDecl& balance = *PanelForSlot(kSlotColorBalance);
  TIEImageEffect e;
  WriteControlValue(levels, levels.controls[2], e, 300);  // low eight bits
  EXPECT_EQ(e.Levels_Highlight, 44);
  WriteControlValue(levels, levels.controls[0], e, -1);
  EXPECT_EQ(e.Levels_Shadow_, 255);
  WriteControlValue(light, light.controls[4], e, 500);  // unclamped
  EXPECT_EQ(e.BrightnessContrastExposure_Contrast, 500);
  WriteControlValue(light, light.controls[5], e, 2.3);
  EXPECT_EQ(e.BrightnessContrastExposure_Gamma, 2.3);
  WriteControlValue(sepia, sepia.controls[0], e, 1);
  EXPECT_TRUE(e.HSL_Col_Enabled);
  EXPECT_EQ(ControlValue(e, sepia.controls[0]), 1.0);
  WriteControlValue(balance, balance.controls[3], e, 2);
  EXPECT_EQ(e.RGB_Range, 2);
  // Nothing else changed on these panels.
  TIEImageEffect fresh;
  fresh.Levels_Highlight = 44, fresh.Levels_Shadow_ = 255, fresh.BrightnessContrastExposure_Contrast = 500;
  fresh.BrightnessContrastExposure_Gamma = 2.3, fresh.HSL_Col_Enabled = true, fresh.RGB_Range = 2;
  EXPECT_EQ(EffectToJson(e), EffectToJson(fresh));

  // The lens and rotate panels write their fixed parameters with every value.
  const PanelDecl& lens = *PanelForSlot(kSlotLensDistortion);
  const PanelDecl& rotate = *PanelForSlot(kSlotStraighten);
  // Starts from values the panels overwrite, so each expectation shows a write: the lens control
  // sets EfValue2 and kLensMethod and leaves Rotate_AndCrop false, while the angle sets AndCrop,
  // iecaAngledPhoto and ierFast.
  TIEImageEffect r;
  r.OtherEffect_Method = 0, r.Rotate_AndCrop = false, r.Rotate_CropAlgorithm = iecaSkewedDocument;
  WriteControlValue(lens, lens.controls[1], r, 40);
  EXPECT_EQ(r.EfValue2, 40);
  EXPECT_EQ(r.OtherEffect_Method, kLensMethod);
  EXPECT_FALSE(r.Rotate_AndCrop);
  WriteControlValue(rotate, rotate.controls[0], r, -2.5);
  EXPECT_EQ(r.Rotate_Angle, -2.5);
  EXPECT_TRUE(r.Rotate_AndCrop);
  EXPECT_EQ(r.Rotate_CropAlgorithm, iecaAngledPhoto);
  EXPECT_EQ(r.Rotate_Antialias, ierFast);
}

// Preset 1 runs from 335 to 25, a range that wraps past 360.
TEST(PanelTable, HuePresets) {
  ASSERT_EQ(HueRangePresets().size(), 7u);
  EXPECT_EQ(HueRangePresets()[1].minHue, 335);
  EXPECT_EQ(HueRangePresets()[1].maxHue, 25);
  EXPECT_EQ(HueRangePresets()[6].maxHue, 315);
}

// An empty chain is not standard, AddStandardChain makes one, and changing only item 3's operation
// is enough to break the match.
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
