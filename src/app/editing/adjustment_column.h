#pragma once
// The right column: every panel of the declaration table, top to bottom, each a PanelSection
// (or its derived panel), all collapsed at start. It implements what the main window asks of
// the editing panels: SyncEffectsChain (of one slot when a control changes),
// FillPanelsFromEffectsChain, the auto-enhance and quarter-turn toggles of the toolbar (handed over
// at construction), translation and re-layout.
//
// Panels without a derived class of their own here (RAW, and the crop frame of "Crop") are
// built as plain sections from their declared rows; a later panel class takes their place by
// registering a factory for its body kind before the column is built.
#include <QToolButton>
#include <array>
#include <functional>
#include <map>
#include <vector>

#include "app/editing/editing_panels.h"
#include "app/editing/panel_section.h"

class QVBoxLayout;

namespace vantrel::app {

class EditSession;

// The toolbar's toggles that edit slots 0 and 1.
struct ToolbarToggles {
  std::array<QToolButton*, 3> autoEnhance{};
  QToolButton* turnLeft = nullptr;
  QToolButton* turnRight = nullptr;
};

class AdjustmentColumn : public EditingPanels, public PanelHost {
 public:
  using SectionFactory =
      std::function<PanelSection*(const PanelDecl&, EditSession&, PanelHost&, QWidget* parent)>;
  // Replaces the section built for `body` (RAW, rotate, crop panels of their own).
  static void RegisterSection(PanelBodyKind body, SectionFactory factory);

  AdjustmentColumn(EditSession& session, ToolbarToggles toggles);
  ~AdjustmentColumn() override;

  QWidget* Widget() override { return widget_; }
  void TranslateTexts() override;
  void CollapseAll() override;
  void Relayout() override;
  void ShowRAWPanel(bool visible) override;
  void ShowRAWParams() override;
  // Crop mode: "Select..." / the crop tool, ENTER and ESC go to the "Crop" panel.
  void Crop() override;
  bool ApplySelection() override;
  bool CancelSelection() override;
  bool CropWaiting() const override;
  void FillPanelsFromEffectsChain() override;
  void SyncEffectsChain() override;
  void SyncEffectsChain(int slot) override;
  void QuarterTurn(int turn) override;
  void AutoEnhance(int button, bool pressed) override;
  void PostRelayout() override;

  const std::vector<PanelSection*>& Sections() const { return sections_; }
  // The section by the object name of its panel ("catpanLevels"), by its body, by its slot.
  PanelSection* Section(const char* objectName) const;
  PanelSection* SectionWithBody(PanelBodyKind body) const;
  PanelSection* SectionForSlot(int slot) const;

 private:
  EditSession& session_;
  ToolbarToggles toggles_;
  QWidget* widget_;
  std::vector<PanelSection*> sections_;
  bool relayoutPosted_ = false;
  QString photo_;  // the photo whose histograms the panels show
};

}  // namespace vantrel::app
