#pragma once
// The adjustment panels as data: per panel of the right column, in column order, each control
// with its object names, the translation key of its label, its kind, the effect field it
// writes (by its name in the effect_fields table), its slider range, the fallback for text that
// is not a number, its default text, its scale and how it counts for the slot's Enabled flag.
//
// One declaration drives everything: the generic slider-panel widget builds its rows from it,
// SyncEffectsChain derives a slot's Enabled flag from it when one of its controls changes (a chain
// that comes back from the store keeps its own flags), FillPanelsFromEffectsChain and
// "Set Defaults" read the fields and default texts from it. Panels with controls of their own
// (the levels histogram and rulers, the curve editor, the hue ruler, the RAW options, rotation
// and crop) name a body kind; their widget adds its code beside the declared rows.
//
// Also here, because they need no window: the text rules of the edit boxes (integer parsing with
// a fallback, the gamma's shortest decimal text with the locale's separator) and typed access to
// a record's field by name.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/effects/image_effect.h"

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

struct PanelControlDecl {
  const char* editName;    // the edit box, drop-down or check box ("edtExposure", "cmbRGB_Range")
  const char* sliderName;  // nullptr: no slider
  const char* label;       // translation key of the label ("Exposure:"); a check box's caption
  PanelControlKind kind;
  const char* field;       // field name in EffectFields() ("BrightnessContrastExposure_Exposure")
  int min = 0, max = 0;    // slider range (positions)
  int fallback = 0;        // value for text that is not a number
  // The default text first; further neutral texts follow after '|' ("0|0.0|0,0").
  const char* defaultText = "0";
  int scale = 1;           // field = position / scale (gamma: 10)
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
  const char* objectName;  // the category panel ("catpanLevels")
  const char* caption;     // translation key of the heading ("Levels")
  int slot;                // the standard chain's slot, -1 for the RAW panel
  PanelBodyKind body;
  std::span<const PanelControlDecl> controls;
  const char* defaultsButton;  // object name of its "Set Defaults" button
};

// The eleven panels of the right column, top to bottom: "RAW", "Light", "Levels", "Tint",
// "Color Balance", "Replace Color", "Color Curve", "Sepia", "Lens Corrections", "Rotate", "Crop".
std::span<const PanelDecl> AdjustmentPanels();
// The panel editing `slot`, or null (slots 0 and 1 are edited from the toolbar).
const PanelDecl* PanelForSlot(int slot);
const PanelDecl* PanelNamed(std::string_view objectName);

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

// ---- text rules ----

// A decimal integer with an optional sign (surrounding blanks allowed), within int32; nothing
// otherwise ("abc", "", "1.5", "99999999999").
std::optional<int32_t> ParsePanelInteger(std::string_view text);
// The integer, or `fallback` when the text is not one.
int32_t PanelIntegerOr(std::string_view text, int32_t fallback);
// A decimal number with `separator` as decimal point; nothing otherwise.
std::optional<double> ParsePanelDecimal(std::string_view text, char separator);
// Shortest decimal text with `separator` (1 -> "1", 2.3 -> "2,3" with ',').
std::string PanelDecimalText(double value, char separator);
// True when `text` equals one of the control's neutral texts.
bool IsNeutralText(const PanelControlDecl& control, std::string_view text);
// The control's default text (the first neutral text).
std::string DefaultText(const PanelControlDecl& control);

// ---- fields by name ----

// The field's value as a number (bool 0/1, enumerations their value); throws vantrel::Error
// for an unknown or non-numeric field.
double EffectFieldNumber(const TIEImageEffect& effect, std::string_view field);
// Writes a number: int32 and enumerations take the integer, uint8 its low eight bits, bool
// "not zero", double the value as it is.
void SetEffectFieldNumber(TIEImageEffect& effect, std::string_view field, double value);
const std::string& EffectFieldText(const TIEImageEffect& effect, std::string_view field);
void SetEffectFieldText(TIEImageEffect& effect, std::string_view field, std::string value);

}  // namespace vantrel
