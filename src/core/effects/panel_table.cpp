#include "core/effects/panel_table.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <unordered_map>

#include "core/effects/effect_fields.h"
#include "core/effects/standard_chain.h"
#include "core/util/error.h"

namespace vantrel {
namespace {

using K = PanelControlKind;
using En = PanelEnables;
using B = PanelBodyKind;

constexpr PanelControlDecl kLight[] = {
    {"edtHighlights", "trkHighlights", "Highlights:", K::SliderBox, "BrightnessContrastExposure_Highlights", -100, 100},
    {"edtMidtones", "trkMidtones", "Midtones:", K::SliderBox, "BrightnessContrastExposure_Midtones", -100, 100},
    {"edtShadows", "trkShadows", "Shadows:", K::SliderBox, "BrightnessContrastExposure_Shadows", -100, 100},
    {"edtExposure", "trkExposure", "Exposure:", K::SliderBox, "BrightnessContrastExposure_Exposure", -100, 100},
    {"edtContrast", "trkContrast", "Contrast:", K::SliderBox, "BrightnessContrastExposure_Contrast", -100, 100},
    {"edtGamma2", "trkGamma2", "Gamma:", K::GammaBox, "BrightnessContrastExposure_Gamma", 1, 100, 1, "1", 10},
};

constexpr PanelControlDecl kLevels[] = {
    {"edtInputLow", nullptr, "Input Levels", K::LevelsBox, "Levels_Shadow_", 0, 255, 0, "0", 1, En::TextNotDefault, 0, {}, true},
    {"edtInputMid", nullptr, "", K::LevelsBox, "Levels_MidTone", 0, 255, 128, "128", 1, En::TextNotDefault, 1},
    {"edtInputHigh", nullptr, "", K::LevelsBox, "Levels_Highlight", 0, 255, 255, "255", 1, En::TextNotDefault, 2},
    {"edtOutputLow", nullptr, "Output Levels", K::LevelsBox, "Levels_OutShadow", 0, 255, 0, "0", 1, En::TextNotDefault, 3, {}, true},
    {"edtOutputHigh", nullptr, "", K::LevelsBox, "Levels_OutHighlight", 0, 255, 255, "255", 1, En::TextNotDefault, 4},
};

constexpr PanelControlDecl kTint[] = {
    {"edtTemp", "trkTemp", "Temp:", K::SliderBox, "TempTintSat_Temp", -100, 100},
    {"edtTint", "trkTint", "Tint:", K::SliderBox, "TempTintSat_Tint", -180, 180},
    {"edtSat", "trkSat", "Saturation:", K::SliderBox, "TempTintSat_Sat", -100, 100},
};

constexpr const char* kRgbRanges[] = {"Master", "Shadows", "Midtones", "Highlights"};
constexpr PanelControlDecl kColorBalance[] = {
    {"edtRed", "trkRed", "Red:", K::SliderBox, "RGB_R_", -255, 255},
    {"edtGreen", "trkGreen", "Green:", K::SliderBox, "RGB_G", -255, 255},
    {"edtBlue", "trkBlue", "Blue:", K::SliderBox, "RGB_B", -255, 255},
    {"cmbRGB_Range", nullptr, "Range:", K::DropDown, "RGB_Range", 0, 3, 0, "", 1, En::IndexNotZero, -1, kRgbRanges},
};

constexpr const char* kHslRanges[] = {"Master", "Red", "Yellow", "Green", "Cyan", "Blue", "Magenta", "Custom"};
constexpr PanelControlDecl kReplaceColor[] = {
    {"edtHue", "trkHue", "Hue:", K::SliderBox, "HSL_H_", -255, 255},
    {"edtSaturation", "trkSaturation", "Saturation:", K::SliderBox, "HSL_S_", -255, 255},
    {"edtLuminosity", "trkLuminosity", "Luminosity:", K::SliderBox, "HSL_L_", -255, 255},
    // The range itself is not stored: the hue ruler's grips write HSL_MinHue and HSL_MaxHue.
    {"cmbHSL_Range", nullptr, "Range:", K::DropDown, nullptr, 0, 7, 0, "", 1, En::Never, -1, kHslRanges},
};

constexpr const char* kCurveChannels[] = {"All", "Red", "Green", "Blue"};
constexpr PanelControlDecl kCurve[] = {
    // The channel shown; the editor's own change writes the channel and the points.
    {"cmbChannel", nullptr, "Channel:", K::DropDown, nullptr, 0, 3, 0, "", 1, En::Never, -1, kCurveChannels, true},
};

constexpr PanelControlDecl kSepia[] = {
    {"chEnableSepia", nullptr, "Sepia", K::CheckBox, "HSL_Col_Enabled", 0, 1, 0, "", 1, En::Checked},
    {"edtHueSepia", "trkHueSepia", "Hue:", K::SliderBox, "HSL_HCol", 0, 359, 181, "181", 1, En::Never},
    {"edtSatSepia", "trkSaturationSepia", "Saturation:", K::SliderBox, "HSL_SCol", 0, 99, 50, "50", 1, En::Never},
    {"edtLuminocitySepia", "trkLuminocitySepia", "Luminosity:", K::SliderBox, "HSL_LCol_", 1, 200, 102, "102", 1, En::Never},
};

constexpr PanelControlDecl kLens[] = {
    {"edtIntensityLens", "trkIntensityLens", "Intensity:", K::SliderBox, "EfValue1", -100, 100},
    {"edtScale1", "trkScale1", "Scale:", K::SliderBox, "EfValue2", 0, 100},
};

constexpr PanelControlDecl kRotate[] = {
    {"edtRotateAngle", "trkAngle", "Angle", K::AngleBox, "Rotate_Angle", -100, 100, 0, "0|0.0|0,0", 10},
};

constexpr PanelControlDecl kCrop[] = {
    {"edtCropLeft", nullptr, "Left:", K::ReadOnlyBox, "Crop_Left"},
    {"edtCropTop", nullptr, "Top:", K::ReadOnlyBox, "Crop_Top"},
    {"edtCropRight", nullptr, "Right:", K::ReadOnlyBox, "Crop_Right"},
    {"edtCropBottom", nullptr, "Bottom:", K::ReadOnlyBox, "Crop_Bottom"},
};

constexpr PanelDecl kPanels[] = {
    {"catpanRAW", "RAW", -1, B::Raw, {}, "btRAWDefaults"},
    {"catpanBrightnessContrastExposure", "Light", kSlotTone, B::Sliders, kLight, "btLightDefaults"},
    {"catpanLevels", "Levels", kSlotLevels, B::Levels, kLevels, "btLevelsDefaults"},
    {"catpanTempTintSat", "Tint", kSlotTempTintSat, B::Sliders, kTint, "btTintDefaults"},
    {"catpanColorBalance", "Color Balance", kSlotColorBalance, B::Sliders, kColorBalance, "btColorBalanceDefaults"},
    {"catpanReplaceColor", "Replace Color", kSlotHueRange, B::ReplaceColor, kReplaceColor, "btReplaceColorDefaults"},
    {"catpanCurve", "Color Curve", kSlotCurves, B::Curve, kCurve, "btCurveDefaults"},
    {"catpanSepia", "Sepia", kSlotSepia, B::Sepia, kSepia, "btSepiaDefaults"},
    {"catpanLensCorrectionsDistortion", "Lens Corrections", kSlotLensDistortion, B::Sliders, kLens, "btLensDefaults"},
    {"catpanRotate", "Rotate", kSlotStraighten, B::Rotate, kRotate, "btRotateDefaults"},
    {"catPanCrop", "Crop", kSlotCrop, B::Crop, kCrop, "btCropDefaults"},
};

constexpr HueRangePreset kHuePresets[] = {
    {"Master", 0, 0},   {"Red", 335, 25},   {"Yellow", 45, 75},    {"Green", 85, 155},
    {"Cyan", 165, 195}, {"Blue", 215, 265}, {"Magenta", 285, 315},
};

std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

const EffectField& FieldNamed(std::string_view name) {
  static const auto* byName = [] {
    auto* m = new std::unordered_map<std::string_view, const EffectField*>;
    for (const EffectField& f : EffectFields()) m->emplace(f.name, &f);
    return m;
  }();
  const auto it = byName->find(name);
  if (it == byName->end()) throw Error("Unknown effect field: " + std::string(name));
  return *it->second;
}

}  // namespace

std::span<const PanelDecl> AdjustmentPanels() { return kPanels; }

const PanelDecl* PanelForSlot(int slot) {
  for (const PanelDecl& p : kPanels)
    if (p.slot == slot) return &p;
  return nullptr;
}

const PanelDecl* PanelNamed(std::string_view objectName) {
  for (const PanelDecl& p : kPanels)
    if (objectName == p.objectName) return &p;
  return nullptr;
}

std::span<const HueRangePreset> HueRangePresets() { return kHuePresets; }

std::optional<int32_t> ParsePanelInteger(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int32_t PanelIntegerOr(std::string_view text, int32_t fallback) {
  return ParsePanelInteger(text).value_or(fallback);
}

std::optional<double> ParsePanelDecimal(std::string_view text, char separator) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  std::string s(text);
  if (separator != '.') {
    if (s.find('.') != std::string::npos) return std::nullopt;  // not this locale's form
    for (char& c : s)
      if (c == separator) c = '.';
  }
  if (s.front() == '+') s.erase(0, 1);
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string PanelDecimalText(double value, char separator) {
  std::string text = FloatToText(value);
  if (separator != '.')
    for (char& c : text)
      if (c == '.') c = separator;
  return text;
}

bool IsNeutralText(const PanelControlDecl& control, std::string_view text) {
  std::string_view all = control.defaultText;
  while (true) {
    const size_t bar = all.find('|');
    if (text == all.substr(0, bar)) return true;
    if (bar == std::string_view::npos) return false;
    all.remove_prefix(bar + 1);
  }
}

std::string DefaultText(const PanelControlDecl& control) {
  const std::string_view all = control.defaultText;
  return std::string(all.substr(0, all.find('|')));
}

double EffectFieldNumber(const TIEImageEffect& effect, std::string_view field) {
  const EffectField& f = FieldNamed(field);
  return std::visit(
      [&](auto member) -> double {
        using T = std::remove_cvref_t<decltype(effect.*member)>;
        if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
          return static_cast<double>(effect.*member);
        else
          throw Error("Effect field is not a number: " + std::string(field));
      },
      f.member);
}

void SetEffectFieldNumber(TIEImageEffect& effect, std::string_view field, double value) {
  const EffectField& f = FieldNamed(field);
  std::visit(
      [&](auto member) {
        using T = std::remove_cvref_t<decltype(effect.*member)>;
        if constexpr (std::is_same_v<T, bool>) {
          effect.*member = value != 0;
        } else if constexpr (std::is_same_v<T, double>) {
          effect.*member = value;
        } else if constexpr (std::is_same_v<T, uint8_t>) {
          // An 8-bit parameter keeps the low eight bits of the integer (300 -> 44).
          effect.*member = static_cast<uint8_t>(static_cast<int64_t>(value) & 0xFF);
        } else if constexpr (std::is_integral_v<T>) {
          effect.*member = static_cast<T>(static_cast<int64_t>(value));
        } else if constexpr (std::is_enum_v<T>) {
          effect.*member = static_cast<T>(static_cast<int64_t>(value));
        } else {
          throw Error("Effect field is not a number: " + std::string(field));
        }
      },
      f.member);
}

const std::string& EffectFieldText(const TIEImageEffect& effect, std::string_view field) {
  const auto* member = std::get_if<EffectMember<std::string>>(&FieldNamed(field).member);
  if (!member) throw Error("Effect field is not a text: " + std::string(field));
  return effect.**member;
}

void SetEffectFieldText(TIEImageEffect& effect, std::string_view field, std::string value) {
  const auto* member = std::get_if<EffectMember<std::string>>(&FieldNamed(field).member);
  if (!member) throw Error("Effect field is not a text: " + std::string(field));
  effect.**member = std::move(value);
}

}  // namespace vantrel
