#pragma once
// Rules of the RAW development panel that need no window: the number boxes and their sliders,
// the engine box, the "Size:" box and the controls that depend on the engine.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/io/image_io.h"
#include "core/params/io_params.h"

namespace vantrel {

// One slider with its two-decimal number box. The slider is the master of the option: typing
// moves the slider (`PositionFromTyped`), the slider sets the option (`ValueOfPosition`) and
// rewrites the box.
struct RawNumberRule {
  const char* option;     // "RAW_Gamma", ...
  int sliderMin, sliderMax;
  double fallback;        // what text that is not a number counts as
  // Gamma: value = 100 / position, shown position = Round(100 / value), typed position =
  // Trunc(100 / typed). Slope and bright: value = position / 10, Round(value * 10), Trunc(typed * 10).
  bool reciprocal;
  double ValueOfPosition(int position) const;
  int PositionOfValue(double value) const;  // clamped to the slider
  // The slider position for typed text (parsed with the user's separator, fallback when it is no
  // number), clamped to the slider. A gamma of 0 or less has no position: it counts as the fallback.
  int PositionFromTyped(std::string_view text, char decimalSeparator) const;
};
extern const RawNumberRule kRawGammaRule;       // "Gamma:" 1..100, 2.222
extern const RawNumberRule kRawGammaSlopeRule;  // "Gamma Slope:" 0..100, 4.5
extern const RawNumberRule kRawBrightRule;      // "Bright:" 0..20, 1

// Two decimals in fixed notation with the user's separator: 2.2222 -> "2.22".
std::string FormatTwoDecimals(double value, char decimalSeparator);

// The engine box: item i chooses engine i + 2 (DLL, WIC, legacy); it shows the engine actually in
// use minus 2, or no item (-1) when that is none of the three.
RawEngine EngineOfItem(int item);
int ItemOfEngine(RawEngine resolved);

// The "Size:" box: 0 "JPEG Thumbnail", 1 "Embedded JPEG", 2 "Half size RAW", 3 "Full size RAW".
void ApplySizeItem(int item, TIOParams& params);
constexpr int kRawSizeFullItem = 3;

// The RAW panel as data: each control in panel order with its caption (a translation key), kind
// and the option it writes. Combo-box items are not translated. The widgets' names are the
// window's (app/editing/panel_widget_names.h).
enum class RawControlKind : uint8_t {
  Engine,  // item i chooses engine i + 2
  Size,    // the "Size:" box (ApplySizeItem)
  Check,   // checked = the Boolean option
  Choice,  // item index = the enumerated option
  Number,  // slider + two-decimal box (RawNumberRule)
};
struct RawControlDecl {
  const char* label;       // "Engine:", "Auto White Balance", "Gamma:" ...
  RawControlKind kind;
  // Disabled while the chosen engine is WIC, which ignores the option: the control (a number's
  // slider; its box stays as the panel has it) and its label.
  bool offForWic = false;
  std::span<const char* const> items = {};
  bool TIOParams::*flag = nullptr;          // Check
  int (*get)(const TIOParams&) = nullptr;   // Choice
  void (*set)(TIOParams&, int) = nullptr;   // Choice
  const RawNumberRule* rule = nullptr;      // Number
  double TIOParams::*number = nullptr;      // Number
};
std::span<const RawControlDecl> RawPanelControls();

// Whether the control (and its label) is enabled for the chosen engine: all are, except those
// WIC ignores while WIC is chosen.
bool RawControlEnabledForEngine(const RawControlDecl& control, RawEngine chosen);
// "Auto Brightness" is enabled only while the chosen engine is the DLL engine.
bool RawAutoBrightnessEnabled(RawEngine chosen);

}  // namespace vantrel
