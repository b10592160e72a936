/*
 * Converts between the RAW panel's slider positions, typed number text and option values, maps the
 * engine and size boxes to parameters, and describes the panel's controls as a static table. A
 * number rule turns typed text into a position, a position into the option value, and a stored
 * value back into a position; reciprocal rules work on 100 / value, the others on value * 10. Each
 * table row carries the members its kind uses: a Boolean member pointer, a getter and setter pair,
 * or a rule with a double member pointer.
 */
#include "core/shell/raw_option_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/util/number_text.h"
#include "core/util/rounding.h"

namespace vantrel {

const RawNumberRule kRawGammaRule{"RAW_Gamma", 1, 100, 2.222, true};
const RawNumberRule kRawGammaSlopeRule{"RAW_GammaToeSlope", 0, 100, 4.5, false};
const RawNumberRule kRawBrightRule{"RAW_Bright", 0, 20, 1.0, false};

double RawNumberRule::ValueOfPosition(int position) const {
  // Position 0 would divide by zero for a reciprocal rule, so it counts as 1 (value 100).
  // Examples: gamma position 45 gives 2.222..., slope position 45 gives 4.5.
  return reciprocal ? 100.0 / std::max(1, position) : position / 10.0;
}

int RawNumberRule::PositionOfValue(double value) const {
  // A gamma of zero, below zero or NaN has no reciprocal, so the fallback's position is shown:
  // Round(100 / 2.222) = 45.
  if (reciprocal && !(value > 0)) return Clamp(Round(100.0 / fallback), sliderMin, sliderMax);
  const double p = reciprocal ? 100.0 / value : value * 10.0;
  // Written as !(p > min) so that a NaN falls to the slider's minimum instead of reaching Round.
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
  // Typed text truncates where a stored value rounds: typed gamma "2.3" gives 100 / 2.3 = 43.47,
  // so 43; bright "25" gives 250, clamped to 20.
  return Clamp(Trunc(p), sliderMin, sliderMax);
}

std::string FormatTwoDecimals(double value, char sep) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s = text;
  // Every '.' of the fixed text becomes the user's separator: 2.2222 with ',' gives "2,22".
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
    // Any item outside 0..2, such as -1 for no selection, picks the automatic engine.
    default:
      return RawEngine::Automatic;
  }
}

int ItemOfEngine(RawEngine resolved) {
  // Maps back by enumerator value minus 2; an engine whose value is not 2, 3 or 4 shows no item
  // (-1).
  const int item = static_cast<int>(resolved) - 2;
  return item >= 0 && item <= 2 ? item : -1;
}

void ApplySizeItem(int item, TIOParams& params) {
  // The three flags are exclusive; item 3, "Full size RAW", and any other item clear all three.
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

// Rows are in panel order. A Choice row casts the item index straight to its enum, so its item
// array follows the enumerators' order; the captureless lambdas convert to the plain function
// pointers the row holds.
const RawControlDecl kRawControls[] = {
    {"Engine:", RK::Engine, false, kEngines},
    {"Size:", RK::Size, false, kSizes},
    {"Auto Adjust Colors", RK::Check, true, {}, &TIOParams::RAW_AutoAdjustColors},
    {"Auto White Balance", RK::Check, true, {}, &TIOParams::RAW_UseAutoWB},
    {"Use Camera WB", RK::Check, true, {}, &TIOParams::RAW_UseCameraWB},
    {"Quick Interpolate", RK::Check, true, {}, &TIOParams::RAW_QuickInterpolate},
    {"Four Color RGB", RK::Check, true, {}, &TIOParams::RAW_FourColorRGB},
    {"Auto Brightness", RK::Check, false, {}, &TIOParams::RAW_AutoBright},
    {"Color Space:", RK::Choice, true, kColorSpaces, nullptr,
     [](const TIOParams& p) { return static_cast<int>(p.RAW_OutputColorSpace); },
     [](TIOParams& p, int v) { p.RAW_OutputColorSpace = static_cast<TIERAWOutputColorSpace>(v); }},
    {"Highlight:", RK::Choice, false, kHighlights, nullptr,
     [](const TIOParams& p) { return static_cast<int>(p.RAW_Highlight); },
     [](TIOParams& p, int v) { p.RAW_Highlight = static_cast<TIERAWHighlight>(v); }},
    {"Interpolation:", RK::Choice, false, kInterpolations, nullptr,
     [](const TIOParams& p) { return static_cast<int>(p.RAW_Interpolation); },
     [](TIOParams& p, int v) { p.RAW_Interpolation = static_cast<TIERAWInterpolation>(v); }},
    {"Gamma:", RK::Number, true, {}, nullptr, nullptr, nullptr, &kRawGammaRule, &TIOParams::RAW_Gamma},
    {"Gamma Slope:", RK::Number, false, {}, nullptr, nullptr, nullptr, &kRawGammaSlopeRule, &TIOParams::RAW_GammaToeSlope},
    {"Bright:", RK::Number, false, {}, nullptr, nullptr, nullptr, &kRawBrightRule, &TIOParams::RAW_Bright},
};

}  // namespace

std::span<const RawControlDecl> RawPanelControls() { return kRawControls; }

bool RawControlEnabledForEngine(const RawControlDecl& control, RawEngine chosen) {
  // Only WIC disables anything; under every other engine each control is enabled.
  return chosen != RawEngine::WIC || !control.offForWic;
}

bool RawAutoBrightnessEnabled(RawEngine chosen) {
  return chosen == RawEngine::DLL;
}

}  // namespace vantrel
