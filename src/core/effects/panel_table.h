#pragma once
// The adjustment panels as data: per panel of the right column, in column order, each control
// with the translation key of its label, its kind, the record field it edits (a member of the
// effect record, of its own type), its slider range, the fallback for text that is not a number,
// its default text, its scale and how it counts for the slot's Enabled flag.
//
// One declaration drives everything: the generic slider-panel widget builds its rows from it,
// SyncEffectsChain derives a slot's Enabled flag from it when one of its controls changes (a chain
// that comes back from the store keeps its own flags), FillPanelsFromEffectsChain and
// "Set Defaults" read the fields and default texts from it. Panels with controls of their own
// (the levels histogram and rulers, the curve editor, the hue ruler, the RAW options, rotation
// and crop) name a body kind; their widget adds its code beside the declared rows. The window's
// names of the widgets are the desktop program's business (app/editing/panel_widget_names.h).
//
// A control's value travels as a value: slider position, box text and record field each convert
// to and from it here, in one place (ValueOfPosition, SliderPositionOf, ControlValueText,
// ControlValueOfText, ControlValue, WriteControlValue), never through a field looked up by name.
//
// Also here, because they need no window: the neutral texts of the Enabled rule.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/effects/effect_fields.h"
#include "core/effects/image_effect.h"
#include "core/util/number_text.h"

namespace vantrel {

enum class PanelControlKind : uint8_t {
  SliderBox,  // slider + edit box; the edit box is the master, the value an integer
  GammaBox,   // slider + read-only edit box; value = position / scale, shortest decimal text
  LevelsBox,  // edit box only; an 8-bit field (low eight bits) and a ruler grip
  AngleBox,   // slider in tenths + edit box of a decimal angle, parsed leniently (rotation)
  ReadOnlyBox,  // read-only edit box of an integer, no slider (crop margins)
  DropDown,   // item index = the field
  CheckBox,   // checked = the field
};

// How a control counts for its slot's Enabled flag.
enum class PanelEnables : uint8_t {
  Never,
  TextNotDefault,  // the text differs, as a string, from every neutral text ("00" counts)
  IndexNotZero,
  Checked,
};

// The record field a control edits, with its type; none where the panel's own code stores what
// the control shows (the hue range, the curve channel).
using PanelField = std::variant<std::monostate, EffectMember<int32_t>, EffectMember<uint8_t>,
                                EffectMember<double>, EffectMember<bool>>;

struct PanelControlDecl {
  PanelControlKind kind;
  const char* label;       // translation key of the label ("Exposure:"); a check box's caption
  PanelField field;        // &TIEImageEffect::BrightnessContrastExposure_Exposure
  int min = 0, max = 0;    // slider range (positions)
  int fallback = 0;        // value for text that is not a number
  // The default text first; further neutral texts follow after '|' ("0|0.0|0,0").
  const char* defaultText = "0";
  int scale = 1;           // positions per unit: value = position / scale (gamma, angle: 10)
  PanelEnables enables = PanelEnables::TextNotDefault;
  int grip = -1;           // levels: ruler grip (0..2 input, 3..4 output); -1 none
  std::span<const char* const> items = {};  // drop-down entries (translation keys)
  bool packText = false;   // label and items are the image pack's message texts
};

// The code a panel adds beside its declared rows.
enum class PanelBodyKind : uint8_t {
  Sliders,       // only the declared rows
  Raw,           // the RAW development options
  Levels,        // histogram, input ruler (3 grips), gradient strip, output ruler (2 grips)
  ReplaceColor,  // hue spectrum and hue ruler, visible off "Master"; range presets
  Curve,         // the curve editor and its channel box
  Sepia,         // the check box enables the other rows
  Rotate,        // the straightening angle
  Crop,          // the crop margins and frame
};

struct PanelDecl {
  const char* caption;     // translation key of the heading ("Levels")
  int slot;                // the standard chain's slot, -1 for the RAW panel
  PanelBodyKind body;
  std::span<const PanelControlDecl> controls;
};

// The eleven panels of the right column, top to bottom: "RAW", "Light", "Levels", "Tint",
// "Color Balance", "Replace Color", "Color Curve", "Sepia", "Lens Corrections", "Rotate", "Crop".
std::span<const PanelDecl> AdjustmentPanels();
// The panel editing `slot`, or null (slots 0 and 1 are edited from the toolbar).
const PanelDecl* PanelForSlot(int slot);
// The panel with a body of its own of that kind (RAW, crop ...), or null.
const PanelDecl* PanelWithBody(PanelBodyKind body);

// The three auto-enhance toggle buttons of the toolbar: the method each writes into
// AutoEnhance_Method of slot 0 (0, 1, 4); -1 when all are up.
inline constexpr int kAutoEnhanceMethods[3] = {0, 1, 4};
// Every write of the lens values also writes this method into OtherEffect_Method.
inline constexpr int kLensMethod = 23;

// The hue-range drop-down: grip 0 and grip 1 of each entry ("Custom", the last, moves nothing).
struct HueRangePreset {
  const char* name;
  int minHue, maxHue;
};
std::span<const HueRangePreset> HueRangePresets();  // "Master" .. "Magenta"
inline constexpr int kHueRangeCustomIndex = 7;

// ---- a control's value ----
//
// A control's value is a number: an integer field's integer, the gamma or the angle in their own
// unit, a drop-down's index, 1 or 0 for a check box. It is what the slider, the box's text and the
// record field all stand for.

bool HasField(const PanelControlDecl& control);
// The value the record holds for the control (its field; 0 without one).
double ControlValue(const TIEImageEffect& record, const PanelControlDecl& control);
// Writes `value` into the control's field as the field's type keeps it: int32 the integer, uint8
// its low eight bits (300 -> 44), bool "not zero", double the value as it is, unclamped. The
// panel's fixed parameters go with every write: the lens method (OtherEffect_Method 23) on
// "Lens Corrections", the straightening's crop (Rotate_AndCrop, iecaAngledPhoto, ierFast) on
// "Rotate".
void WriteControlValue(const PanelDecl& panel, const PanelControlDecl& control, TIEImageEffect& record,
                       double value);
// Slider position -> value: position / scale.
double ValueOfPosition(const PanelControlDecl& control, int position);
// Value -> slider position within the slider's range: the gamma truncated (Trunc(value x 10)),
// the angle rounded halves to even, an integer as it is; a value outside the range clamps, as the
// slider would.
int SliderPositionOf(const PanelControlDecl& control, double value);
// The box's text for a value: an integer box the decimal integer, the gamma its shortest decimal
// text and the angle the pattern "0.#", both with `separator`.
std::string ControlValueText(const PanelControlDecl& control, double value, char separator);
// The value a typed text stands for, by the typing rules of its kind: an integer box a decimal
// integer, the gamma a decimal number with `separator`, the angle leniently (either separator);
// the control's fallback when the text is none.
double ControlValueOfText(const PanelControlDecl& control, std::string_view text, char separator);

// ---- text rules ----

// Shortest decimal text with `separator` (1 -> "1", 2.3 -> "2,3" with ',').
std::string PanelDecimalText(double value, char separator);
// True when `text` equals one of the control's neutral texts.
bool IsNeutralText(const PanelControlDecl& control, std::string_view text);
// The control's default text (the first neutral text).
std::string DefaultText(const PanelControlDecl& control);

}  // namespace vantrel
