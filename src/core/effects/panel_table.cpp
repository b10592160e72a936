/*
 * Holds the panel table as constant data and the conversions between a control's slider position,
 * box text and record field. Each entry of kPanels points at its own array of control
 * declarations; the lookups scan kPanels in column order and return the first match. ControlValue
 * and WriteControlValue choose their action by the member-pointer type held in the control's field
 * variant, while the text and position conversions choose by the control kind. No state is shared
 * or changed at run time.
 */
#include "core/effects/panel_table.h"

#include <cmath>
#include <type_traits>

#include "core/effects/effect_fields.h"
#include "core/effects/standard_chain.h"

namespace vantrel {
namespace {

using K = PanelControlKind;
using En = PanelEnables;
using B = PanelBodyKind;
using E = TIEImageEffect;

// The gamma row spans positions 1..100 at scale 10, so values 0.1..10. Its fallback and default
// are both 1.
constexpr PanelControlDecl kLight[] = {
    {K::SliderBox, "Highlights:", &E::BrightnessContrastExposure_Highlights, -100, 100},
    {K::SliderBox, "Midtones:", &E::BrightnessContrastExposure_Midtones, -100, 100},
    {K::SliderBox, "Shadows:", &E::BrightnessContrastExposure_Shadows, -100, 100},
    {K::SliderBox, "Exposure:", &E::BrightnessContrastExposure_Exposure, -100, 100},
    {K::SliderBox, "Contrast:", &E::BrightnessContrastExposure_Contrast, -100, 100},
    {K::GammaBox, "Gamma:", &E::BrightnessContrastExposure_Gamma, 1, 100, 1, "1", 10},
};

// Each row's grip index (0..4) ties it to a ruler grip. Only the two rows that open a group carry
// a heading and packText. The default texts match the record's defaults (0, 128, 255, 0, 255).
constexpr PanelControlDecl kLevels[] = {
    {K::LevelsBox, "Input Levels", &E::Levels_Shadow_, 0, 255, 0, "0", 1, En::TextNotDefault, 0, {}, true},
    {K::LevelsBox, "", &E::Levels_MidTone, 0, 255, 128, "128", 1, En::TextNotDefault, 1},
    {K::LevelsBox, "", &E::Levels_Highlight, 0, 255, 255, "255", 1, En::TextNotDefault, 2},
    {K::LevelsBox, "Output Levels", &E::Levels_OutShadow, 0, 255, 0, "0", 1, En::TextNotDefault, 3, {}, true},
    {K::LevelsBox, "", &E::Levels_OutHighlight, 0, 255, 255, "255", 1, En::TextNotDefault, 4},
};

constexpr PanelControlDecl kTint[] = {
    {K::SliderBox, "Temp:", &E::TempTintSat_Temp, -100, 100},
    {K::SliderBox, "Tint:", &E::TempTintSat_Tint, -180, 180},
    {K::SliderBox, "Saturation:", &E::TempTintSat_Sat, -100, 100},
};

constexpr const char* kRgbRanges[] = {"Master", "Shadows", "Midtones", "Highlights"};
// The drop-down range 0..3 matches the four kRgbRanges entries. It counts for Enabled only when an
// entry other than "Master" is chosen.
constexpr PanelControlDecl kColorBalance[] = {
    {K::SliderBox, "Red:", &E::RGB_R_, -255, 255},
    {K::SliderBox, "Green:", &E::RGB_G, -255, 255},
    {K::SliderBox, "Blue:", &E::RGB_B, -255, 255},
    {K::DropDown, "Range:", &E::RGB_Range, 0, 3, 0, "", 1, En::IndexNotZero, -1, kRgbRanges},
};

constexpr const char* kHslRanges[] = {"Master", "Red", "Yellow", "Green", "Cyan", "Blue", "Magenta", "Custom"};
constexpr PanelControlDecl kReplaceColor[] = {
    {K::SliderBox, "Hue:", &E::HSL_H_, -255, 255},
    {K::SliderBox, "Saturation:", &E::HSL_S_, -255, 255},
    {K::SliderBox, "Luminosity:", &E::HSL_L_, -255, 255},
    // The range itself is not stored: the hue ruler's grips write HSL_MinHue and HSL_MaxHue.
    {K::DropDown, "Range:", {}, 0, 7, 0, "", 1, En::Never, -1, kHslRanges},
};

constexpr const char* kCurveChannels[] = {"All", "Red", "Green", "Blue"};
constexpr PanelControlDecl kCurve[] = {
    // The channel shown; the editor's own change writes the channel and the points.
    {K::DropDown, "Channel:", {}, 0, 3, 0, "", 1, En::Never, -1, kCurveChannels, true},
};

// Only the check box counts for the slot's Enabled flag. Moving the hue, saturation or luminosity
// slider alone leaves the flag unchanged.
constexpr PanelControlDecl kSepia[] = {
    {K::CheckBox, "Sepia", &E::HSL_Col_Enabled, 0, 1, 0, "", 1, En::Checked},
    {K::SliderBox, "Hue:", &E::HSL_HCol, 0, 359, 181, "181", 1, En::Never},
    {K::SliderBox, "Saturation:", &E::HSL_SCol, 0, 99, 50, "50", 1, En::Never},
    {K::SliderBox, "Luminosity:", &E::HSL_LCol_, 1, 200, 102, "102", 1, En::Never},
};

constexpr PanelControlDecl kLens[] = {
    {K::SliderBox, "Intensity:", &E::EfValue1, -100, 100},
    {K::SliderBox, "Scale:", &E::EfValue2, 0, 100},
};

// Positions -100..100 at scale 10 give -10..10 degrees. The three neutral texts let "0", "0.0" and
// "0,0" all count as no rotation.
constexpr PanelControlDecl kRotate[] = {
    {K::AngleBox, "Angle", &E::Rotate_Angle, -100, 100, 0, "0|0.0|0,0", 10},
};

// The margins have no slider, so min and max stay 0. They count for Enabled whenever their text is
// not "0".
constexpr PanelControlDecl kCrop[] = {
    {K::ReadOnlyBox, "Left:", &E::Crop_Left},
    {K::ReadOnlyBox, "Top:", &E::Crop_Top},
    {K::ReadOnlyBox, "Right:", &E::Crop_Right},
    {K::ReadOnlyBox, "Bottom:", &E::Crop_Bottom},
};

// Column order. The RAW panel has slot -1 and no declared rows, so PanelForSlot(-1) returns it.
constexpr PanelDecl kPanels[] = {
    {"RAW", -1, B::Raw, {}},
    {"Light", kSlotTone, B::Sliders, kLight},
    {"Levels", kSlotLevels, B::Levels, kLevels},
    {"Tint", kSlotTempTintSat, B::Sliders, kTint},
    {"Color Balance", kSlotColorBalance, B::Sliders, kColorBalance},
    {"Replace Color", kSlotHueRange, B::ReplaceColor, kReplaceColor},
    {"Color Curve", kSlotCurves, B::Curve, kCurve},
    {"Sepia", kSlotSepia, B::Sepia, kSepia},
    {"Lens Corrections", kSlotLensDistortion, B::Sliders, kLens},
    {"Rotate", kSlotStraighten, B::Rotate, kRotate},
    {"Crop", kSlotCrop, B::Crop, kCrop},
};

// Red wraps through 0 (335..25). "Custom" has no entry, so its index 7 equals this array's size.
constexpr HueRangePreset kHuePresets[] = {
    {"Master", 0, 0},   {"Red", 335, 25},   {"Yellow", 45, 75},    {"Green", 85, 155},
    {"Cyan", 165, 195}, {"Blue", 215, 265}, {"Magenta", 285, 315},
};

}  // namespace

std::span<const PanelDecl> AdjustmentPanels() { return kPanels; }

// Linear scan. Each slot appears once in kPanels, so at most one panel can match.
const PanelDecl* PanelForSlot(int slot) {
  for (const PanelDecl& p : kPanels)
    if (p.slot == slot) return &p;
  return nullptr;
}

const PanelDecl* PanelWithBody(PanelBodyKind body) {
  for (const PanelDecl& p : kPanels)
    if (p.body == body) return &p;
  return nullptr;
}

std::span<const HueRangePreset> HueRangePresets() { return kHuePresets; }

bool HasField(const PanelControlDecl& control) {
  return !std::holds_alternative<std::monostate>(control.field);
}

double ControlValue(const TIEImageEffect& record, const PanelControlDecl& control) {
  return std::visit(
      [&](auto member) -> double {
        // A control without a field reads as 0.
        if constexpr (std::is_same_v<decltype(member), std::monostate>)
          return 0;
        else
          return static_cast<double>(record.*member);
      },
      control.field);
}

void WriteControlValue(const PanelDecl& panel, const PanelControlDecl& control, TIEImageEffect& record,
                       double value) {
  // The slot's fixed parameters: whatever the record held, these panels mean this method and
  // this kind of turn.
  if (panel.slot == kSlotLensDistortion) record.OtherEffect_Method = kLensMethod;
  // These are written before the field on every call, whichever control of the panel changed, even
  // one without a field.
  if (panel.slot == kSlotStraighten) {
    record.Rotate_AndCrop = true;
    record.Rotate_CropAlgorithm = iecaAngledPhoto;
    record.Rotate_Antialias = ierFast;
  }
  std::visit(
      [&](auto member) {
        using M = decltype(member);
        if constexpr (std::is_same_v<M, EffectMember<bool>>) {
          // Any nonzero value counts as true, so 0.5 stores true.
          record.*member = value != 0;
        } else if constexpr (std::is_same_v<M, EffectMember<double>>) {
          record.*member = value;
        } else if constexpr (std::is_same_v<M, EffectMember<uint8_t>>) {
          // An 8-bit parameter keeps the low eight bits of the integer (300 -> 44).
          record.*member = static_cast<uint8_t>(static_cast<int64_t>(value) & 0xFF);
        } else if constexpr (std::is_same_v<M, EffectMember<int32_t>>) {
          // Goes through int64, so fractions truncate toward zero (-2.7 -> -2).
          record.*member = static_cast<int32_t>(static_cast<int64_t>(value));
        }
      },
      control.field);
}

double ValueOfPosition(const PanelControlDecl& control, int position) {
  // With a scale other than 1 the position is divided, e.g. gamma position 12 -> 1.2.
  return control.scale == 1 ? position : static_cast<double>(position) / control.scale;
}

int SliderPositionOf(const PanelControlDecl& control, double value) {
  // For example, a gamma of 1.25 gives 12.5 and truncates to 12. An angle of 2.25 gives 22.5 and
  // rounds to 22.
  double p = value * control.scale;
  if (control.kind == PanelControlKind::GammaBox)
    p = std::trunc(p);
  else
    p = std::nearbyint(p);  // halves to even
  // A NaN fails this comparison and so also returns min.
  if (!(p > control.min)) return control.min;  // also NaN
  if (p >= control.max) return control.max;
  return static_cast<int>(p);
}

std::string ControlValueText(const PanelControlDecl& control, double value, char separator) {
  switch (control.kind) {
    case PanelControlKind::GammaBox:
      return PanelDecimalText(value, separator);
    case PanelControlKind::AngleBox:
      return FormatAngle(value, separator);
    default:
      // Integer kinds, drop-downs and check boxes print the value truncated toward zero.
      return std::to_string(static_cast<int64_t>(value));
  }
}

double ControlValueOfText(const PanelControlDecl& control, std::string_view text, char separator) {
  switch (control.kind) {
    case PanelControlKind::GammaBox:
      // A text that does not parse yields the control's fallback.
      return ParsePanelDecimal(text, separator).value_or(control.fallback);
    case PanelControlKind::AngleBox:
      return ParseLenientNumber(text, separator).value_or(control.fallback);
    default:
      return PanelIntegerOr(text, control.fallback);
  }
}

std::string PanelDecimalText(double value, char separator) {
  // FloatToText always uses '.', so each '.' is swapped for the separator. "1E20" passes through
  // unchanged.
  std::string text = FloatToText(value);
  if (separator != '.')
    for (char& c : text)
      if (c == '.') c = separator;
  return text;
}

bool IsNeutralText(const PanelControlDecl& control, std::string_view text) {
  std::string_view all = control.defaultText;
  // Walks the '|'-separated list. For "0|0.0|0,0" the text "0.0" misses the first segment and
  // matches the second. With no bar left, the last segment is the whole remainder.
  while (true) {
    const size_t bar = all.find('|');
    if (text == all.substr(0, bar)) return true;
    if (bar == std::string_view::npos) return false;
    all.remove_prefix(bar + 1);
  }
}

std::string DefaultText(const PanelControlDecl& control) {
  const std::string_view all = control.defaultText;
  // Without a '|' the whole text is the default.
  return std::string(all.substr(0, all.find('|')));
}

}  // namespace vantrel
