#include "core/shell/raw_option_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/effects/panel_table.h"
#include "core/util/rounding.h"

namespace vantrel {

const RawNumberRule kRawGammaRule{"RAW_Gamma", 1, 100, 2.222, true};
const RawNumberRule kRawGammaSlopeRule{"RAW_GammaToeSlope", 0, 100, 4.5, false};
const RawNumberRule kRawBrightRule{"RAW_Bright", 0, 20, 1.0, false};

double RawNumberRule::ValueOfPosition(int position) const {
  return reciprocal ? 100.0 / std::max(1, position) : position / 10.0;
}

int RawNumberRule::PositionOfValue(double value) const {
  if (reciprocal && !(value > 0)) return Clamp(Round(100.0 / fallback), sliderMin, sliderMax);
  const double p = reciprocal ? 100.0 / value : value * 10.0;
  if (!(p > sliderMin)) return sliderMin;
  if (p >= sliderMax) return sliderMax;
  return Clamp(Round(p), sliderMin, sliderMax);
}

int RawNumberRule::PositionFromTyped(std::string_view text, char sep) const {
  double v = ParsePanelDecimal(text, sep).value_or(fallback);
  if (reciprocal && !(v > 0)) v = fallback;
  const double p = reciprocal ? 100.0 / v : v * 10.0;
  if (!(p > sliderMin)) return sliderMin;
  if (p >= sliderMax) return sliderMax;
  return Clamp(Trunc(p), sliderMin, sliderMax);
}

std::string FormatTwoDecimals(double value, char sep) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s = text;
  for (char& c : s)
    if (c == '.') c = sep;
  return s;
}

RawEngine EngineOfItem(int item) {
  switch (item) {
    case 0:
      return RawEngine::DLL;
    case 1:
      return RawEngine::WIC;
    case 2:
      return RawEngine::Legacy;
    default:
      return RawEngine::Automatic;
  }
}

int ItemOfEngine(RawEngine resolved) {
  const int item = static_cast<int>(resolved) - 2;
  return item >= 0 && item <= 2 ? item : -1;
}

void ApplySizeItem(int item, TIOParams& params) {
  params.GetThumbnail = item == 0;
  params.RAW_GetEmbeddedJpeg = item == 1;
  params.RAW_HalfSize = item == 2;
}

namespace {

using RK = RawControlKind;
constexpr const char* kEngines[] = {"DLL (LibRaw)", "WIC (Windows)", "Legacy (DCRaw)"};
constexpr const char* kSizes[] = {"JPEG Thumbnail", "Embedded JPEG", "Half size RAW", "Full size RAW"};
constexpr const char* kColorSpaces[] = {"Raw", "SRGB", "Adobe", "Wide", "ProPhoto", "XYZ"};
constexpr const char* kHighlights[] = {"Clip",     "Unclip",   "Blend",    "Rebuild1", "Rebuild2",
                                       "Rebuild3", "Rebuild4", "Rebuild5", "Rebuild6", "Rebuild7"};
constexpr const char* kInterpolations[] = {"Linear", "VNG", "PPG", "AHD", "DCB"};

const RawControlDecl kRawControls[] = {
    {"cmbRAWEngine", nullptr, "lblRAWEngine", "Engine:", RK::Engine, kEngines},
    {"cmbRAWSize", nullptr, "lblRAWSize", "Size:", RK::Size, kSizes},
    {"chRAWAutoAdjustColors", nullptr, nullptr, "Auto Adjust Colors", RK::Check, {}, &TIOParams::RAW_AutoAdjustColors},
    {"chRAWUseAutoWB", nullptr, nullptr, "Auto White Balance", RK::Check, {}, &TIOParams::RAW_UseAutoWB},
    {"chRAWUseCameraWB", nullptr, nullptr, "Use Camera WB", RK::Check, {}, &TIOParams::RAW_UseCameraWB},
    {"chRAWQuickInterpolate", nullptr, nullptr, "Quick Interpolate", RK::Check, {}, &TIOParams::RAW_QuickInterpolate},
    {"chRAWFourColorRGB", nullptr, nullptr, "Four Color RGB", RK::Check, {}, &TIOParams::RAW_FourColorRGB},
    {"chRAWAutoBright", nullptr, nullptr, "Auto Brightness", RK::Check, {}, &TIOParams::RAW_AutoBright},
    {"cmbRAWColorSpace", nullptr, "lblRAWColorSpace", "Color Space:", RK::Choice, kColorSpaces, nullptr,
     [](const TIOParams& p) { return static_cast<int>(p.RAW_OutputColorSpace); },
     [](TIOParams& p, int v) { p.RAW_OutputColorSpace = static_cast<TIERAWOutputColorSpace>(v); }},
    {"cmbRAWHighlight", nullptr, "lblRAWHighlight", "Highlight:", RK::Choice, kHighlights, nullptr,
     [](const TIOParams& p) { return static_cast<int>(p.RAW_Highlight); },
     [](TIOParams& p, int v) { p.RAW_Highlight = static_cast<TIERAWHighlight>(v); }},
    {"cmbRAWInterpolation", nullptr, "lblRAWInterpolation", "Interpolation:", RK::Choice, kInterpolations, nullptr,
     [](const TIOParams& p) { return static_cast<int>(p.RAW_Interpolation); },
     [](TIOParams& p, int v) { p.RAW_Interpolation = static_cast<TIERAWInterpolation>(v); }},
    {"edtRAWGamma", "trkRAWGamma", "lblRAWGamma", "Gamma:", RK::Number, {}, nullptr, nullptr, nullptr,
     &kRawGammaRule, &TIOParams::RAW_Gamma},
    {"edtRAWGammaSlope", "trkRAWGammaSlope", "lblRAWGammaSlope", "Gamma Slope:", RK::Number, {}, nullptr, nullptr,
     nullptr, &kRawGammaSlopeRule, &TIOParams::RAW_GammaToeSlope},
    {"edtRAWBright", "trkRAWBright", "lblRAWBright", "Bright:", RK::Number, {}, nullptr, nullptr, nullptr,
     &kRawBrightRule, &TIOParams::RAW_Bright},
};

}  // namespace

std::span<const RawControlDecl> RawPanelControls() { return kRawControls; }

bool RawControlEnabledForEngine(std::string_view control, RawEngine chosen) {
  static constexpr std::array<std::string_view, 9> kWicDisabled = {
      "trkRAWGamma", "lblRAWGamma", "chRAWFourColorRGB", "chRAWQuickInterpolate", "chRAWUseCameraWB",
      "chRAWUseAutoWB", "chRAWAutoAdjustColors", "cmbRAWColorSpace", "lblRAWColorSpace"};
  if (chosen != RawEngine::WIC) return true;
  for (std::string_view c : kWicDisabled)
    if (c == control) return false;
  return true;
}

bool RawAutoBrightnessEnabled(RawEngine chosen) {
  return chosen == RawEngine::DLL;
}

}  // namespace vantrel
