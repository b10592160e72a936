/*
 * Holds the Qt object names of the adjustment panels' widgets as static tables, one per panel plus
 * one for the RAW panel, each in the order of the matching declaration. Each lookup checks its
 * table against the declaration before returning it: the number of entries and which entries have
 * a slider for a panel, and the table length plus the slider and label pattern for a RAW control.
 * On a mismatch it throws std::logic_error instead of returning names that would point at the
 * wrong widgets.
 */
#include "app/editing/panel_widget_names.h"

#include <iterator>
#include <stdexcept>
#include <string>

#include "core/effects/standard_chain.h"

namespace vantrel::app {
namespace {

// Each table has one entry per declared control of its panel, in declaration order; an entry's
// slider name is null exactly where WidgetNamesOf expects the control's kind to have no slider.
constexpr ControlWidgetNames kLight[] = {
    {"edtHighlights", "trkHighlights"}, {"edtMidtones", "trkMidtones"},
    {"edtShadows", "trkShadows"},       {"edtExposure", "trkExposure"},
    {"edtContrast", "trkContrast"},     {"edtGamma2", "trkGamma2"},
};
constexpr ControlWidgetNames kLevels[] = {
    {"edtInputLow", nullptr},  {"edtInputMid", nullptr},   {"edtInputHigh", nullptr},
    {"edtOutputLow", nullptr}, {"edtOutputHigh", nullptr},
};
constexpr ControlWidgetNames kTint[] = {
    {"edtTemp", "trkTemp"}, {"edtTint", "trkTint"}, {"edtSat", "trkSat"}};
constexpr ControlWidgetNames kColorBalance[] = {{"edtRed", "trkRed"},
                                                {"edtGreen", "trkGreen"},
                                                {"edtBlue", "trkBlue"},
                                                {"cmbRGB_Range", nullptr}};
constexpr ControlWidgetNames kReplaceColor[] = {{"edtHue", "trkHue"},
                                                {"edtSaturation", "trkSaturation"},
                                                {"edtLuminosity", "trkLuminosity"},
                                                {"cmbHSL_Range", nullptr}};
constexpr ControlWidgetNames kCurve[] = {{"cmbChannel", nullptr}};
constexpr ControlWidgetNames kSepia[] = {
    {"chEnableSepia", nullptr},
    {"edtHueSepia", "trkHueSepia"},
    {"edtSatSepia", "trkSaturationSepia"},
    {"edtLuminocitySepia", "trkLuminocitySepia"},
};
constexpr ControlWidgetNames kLens[] = {{"edtIntensityLens", "trkIntensityLens"},
                                        {"edtScale1", "trkScale1"}};
constexpr ControlWidgetNames kRotate[] = {{"edtRotateAngle", "trkAngle"}};
constexpr ControlWidgetNames kCrop[] = {{"edtCropLeft", nullptr},
                                        {"edtCropTop", nullptr},
                                        {"edtCropRight", nullptr},
                                        {"edtCropBottom", nullptr}};

struct SlotNames {
  int slot;
  PanelWidgetNames names;
};
// Looked up by slot. The RAW panel has slot -1 and an empty control list, so it matches only a
// declaration with no controls; the RAW widgets themselves are named in kRaw.
constexpr SlotNames kPanels[] = {
    {-1, {"catpanRAW", "btRAWDefaults", {}}},
    {kSlotTone, {"catpanBrightnessContrastExposure", "btLightDefaults", kLight}},
    {kSlotLevels, {"catpanLevels", "btLevelsDefaults", kLevels}},
    {kSlotTempTintSat, {"catpanTempTintSat", "btTintDefaults", kTint}},
    {kSlotColorBalance, {"catpanColorBalance", "btColorBalanceDefaults", kColorBalance}},
    {kSlotHueRange, {"catpanReplaceColor", "btReplaceColorDefaults", kReplaceColor}},
    {kSlotCurves, {"catpanCurve", "btCurveDefaults", kCurve}},
    {kSlotSepia, {"catpanSepia", "btSepiaDefaults", kSepia}},
    {kSlotLensDistortion, {"catpanLensCorrectionsDistortion", "btLensDefaults", kLens}},
    {kSlotStraighten, {"catpanRotate", "btRotateDefaults", kRotate}},
    {kSlotCrop, {"catPanCrop", "btCropDefaults", kCrop}},
};

// Row for row with RawPanelControls(): a slider name only for number controls, and a label name
// for every kind except check boxes, as the RAW lookup checks.
constexpr RawWidgetNames kRaw[] = {
    {"cmbRAWEngine", nullptr, "lblRAWEngine"},
    {"cmbRAWSize", nullptr, "lblRAWSize"},
    {"chRAWAutoAdjustColors", nullptr, nullptr},
    {"chRAWUseAutoWB", nullptr, nullptr},
    {"chRAWUseCameraWB", nullptr, nullptr},
    {"chRAWQuickInterpolate", nullptr, nullptr},
    {"chRAWFourColorRGB", nullptr, nullptr},
    {"chRAWAutoBright", nullptr, nullptr},
    {"cmbRAWColorSpace", nullptr, "lblRAWColorSpace"},
    {"cmbRAWHighlight", nullptr, "lblRAWHighlight"},
    {"cmbRAWInterpolation", nullptr, "lblRAWInterpolation"},
    {"edtRAWGamma", "trkRAWGamma", "lblRAWGamma"},
    {"edtRAWGammaSlope", "trkRAWGammaSlope", "lblRAWGammaSlope"},
    {"edtRAWBright", "trkRAWBright", "lblRAWBright"},
};

// The control kinds that get a slider; every other kind must have a null slider name in its table.
bool HasSlider(PanelControlKind k) {
  return k == PanelControlKind::SliderBox || k == PanelControlKind::GammaBox ||
         k == PanelControlKind::AngleBox;
}

}  // namespace

const PanelWidgetNames& WidgetNamesOf(const PanelDecl& panel) {
  for (const SlotNames& p : kPanels) {
    // Only the first entry with the panel's slot is tried: a mismatch there breaks out to the
    // throw without searching further. For example, a tone panel declaring seven controls against
    // the six entries of kLight fails the size check and throws with the panel's caption.
    if (p.slot != panel.slot) continue;
    bool match = p.names.controls.size() == panel.controls.size();
    for (size_t i = 0; match && i < panel.controls.size(); ++i)
      match = (p.names.controls[i].slider != nullptr) == HasSlider(panel.controls[i].kind);
    if (!match) break;
    return p.names;
  }
  throw std::logic_error(std::string("The widgets of the panel \"") + panel.caption +
                         "\" have no names row for row");
}

const RawWidgetNames& WidgetNamesOf(const RawControlDecl& control) {
  const auto all = RawPanelControls();
  size_t at = 0;
  while (at < all.size() && &all[at] != &control) ++at;
  // Also throws when the two tables differ in length, or when the entry's slider or label name
  // disagrees with the control's kind.
  if (at >= all.size() || all.size() != std::size(kRaw) ||
      (kRaw[at].slider != nullptr) != (control.kind == RawControlKind::Number) ||
      (kRaw[at].label != nullptr) == (control.kind == RawControlKind::Check))
    throw std::logic_error(std::string("The RAW control \"") + control.label +
                           "\" has no widget names");
  return kRaw[at];
}

}  // namespace vantrel::app
