#pragma once
// The window's names of the adjustment panels' widgets: the Qt object names by which the
// translation, the tests and the measuring tools find a panel, its "Set Defaults" button and the
// edit box, drop-down, check box and slider of each declared control. The core declares what a
// control edits (core/effects/panel_table.h); what its widgets are called is the window's
// business, so the names live here, beside the widgets, row for row with the declaration.
#include <span>

#include "core/effects/panel_table.h"
#include "core/shell/raw_option_rules.h"

namespace vantrel::app {

struct ControlWidgetNames {
  const char* edit;    // the edit box, drop-down or check box ("edtExposure", "cmbRGB_Range")
  const char* slider;  // nullptr: no slider ("trkExposure")
};

struct PanelWidgetNames {
  const char* panel;                             // the category panel ("catpanLevels")
  const char* defaults;                          // its "Set Defaults" button ("btLevelsDefaults")
  std::span<const ControlWidgetNames> controls;  // one per declared control, in order
};

// The names of `panel`'s widgets. Throws std::logic_error when the names do not cover the
// declared controls one for one (a control added to the declaration without its names).
const PanelWidgetNames& WidgetNamesOf(const PanelDecl& panel);

// The "RAW" panel's widgets, row for row with RawPanelControls().
struct RawWidgetNames {
  const char* control;  // the combo box, check box or number box ("cmbRAWEngine", "edtRAWGamma")
  const char* slider;   // a number's slider ("trkRAWGamma"), else nullptr
  const char* label;    // the label beside it ("lblRAWGamma"), else nullptr
};
// The names of the RAW control `control` (an entry of RawPanelControls()).
const RawWidgetNames& WidgetNamesOf(const RawControlDecl& control);

}  // namespace vantrel::app
