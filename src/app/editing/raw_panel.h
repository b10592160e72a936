#pragma once
// The "RAW" panel: the development options of the open camera RAW photo, built from the RAW
// control table (core/shell/raw_option_rules.h): the engine and "Size:" boxes, six check boxes,
// the colour space, highlight and interpolation boxes, and the gamma, gamma slope and bright
// sliders with their two-decimal boxes. Every change marks the RAW options changed (so they are
// stored) and asks the RAW scheduler for a development; "Set Defaults" puts the options back.
#include <vector>

#include "app/editing/panel_section.h"
#include "core/shell/raw_option_rules.h"

class QWidget;

namespace vantrel::app {

class RawPanel : public PanelSection {
  Q_OBJECT
 public:
  RawPanel(const PanelDecl& decl, EditSession& session, PanelHost& host, QWidget* parent = nullptr);

  // Fills the controls from the options (the guard is set throughout).
  void ShowRAWParams();
  // Resets the options and develops again.
  void SetDefaults() override;
  void TranslateTexts() override;
  bool SlotEnabled() const override { return false; }

  // The control made for a declared RAW control, by its object name (tests).
  QWidget* Control(const char* name) const;

 private:
  struct Row {
    const RawControlDecl* decl;
    QWidget* control = nullptr;  // combo, check box or number box
    QSlider* slider = nullptr;
    QLabel* label = nullptr;
  };
  void Changed(const Row& row);
  void SliderMoved(const Row& row, int position);
  void NumberTyped(const Row& row);
  // Enabled states: the WIC-dependent controls; `engineBox` also sets "Auto Brightness".
  void UpdateEnabledStates(bool engineBox);
  std::vector<Row> rows_;
};

}  // namespace vantrel::app
