#pragma once
// Where the adjustment panels of the right column plug into the main window.
//
// The main window owns one EditingPanels object and calls it at the fixed points of its life:
// translation, opening a photo (the RAW panel, filling the panels from the chain, building the
// standard chain), the toolbar's quarter turns, crop and auto-enhance buttons, and the deferred
// re-layout. The implementation that ships here only shows the panel headings; the editing
// panels replace it by handing their own object to MainWindow::SetEditingPanels.
#include <QWidget>

namespace vantrel::app {

class MainWindow;

class EditingPanels {
 public:
  virtual ~EditingPanels() = default;
  // The right column's contents (owned by the column once handed over).
  virtual QWidget* Widget() = 0;
  virtual void TranslateTexts() {}
  virtual void CollapseAll() {}
  // RelayoutRightPanel: show the controls of expanded panels, hide those of collapsed ones.
  virtual void Relayout() {}
  // Opening a photo.
  virtual void ShowRAWPanel(bool /*visible*/) {}
  virtual void ShowRAWParams() {}
  virtual void FillPanelsFromEffectsChain() {}
  // After a photo opened, a development carried the chain over, or undo, redo or a paste
  // replaced it: builds the twelve disabled slots when the chain is off. The Enabled flags of a
  // chain that came back are left as they came: they are the photo's edits, and deriving them
  // from the controls would switch on records stored switched off (the window would then draw,
  // and the store receive, what the export of the stored chain never writes).
  virtual void SyncEffectsChain() {}
  // Toolbar and Image menu commands that act on the chain.
  virtual void QuarterTurn(int /*turn: 0 none, -1 left, 1 right*/) {}
  virtual void Crop() {}
  virtual void AutoEnhance(int /*method button 1..3*/, bool /*pressed*/) {}
  // Enter / Esc with a selection in the view (crop mode).
  virtual bool ApplySelection() { return false; }
  virtual bool CancelSelection() { return false; }
  // Crop mode began but its frame waits for the photo's development (ESC or another photo ends it).
  virtual bool CropWaiting() const { return false; }
};

// The headings of the eleven panels, all collapsed and without controls.
class PanelHeadings : public EditingPanels {
 public:
  PanelHeadings();
  ~PanelHeadings() override;
  QWidget* Widget() override { return widget_; }
  void TranslateTexts() override;
  void ShowRAWPanel(bool visible) override;

 private:
  QWidget* widget_;
};

}  // namespace vantrel::app
