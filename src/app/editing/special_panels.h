#pragma once
// The panels that add controls of their own to the declared rows: "Levels" (histogram, input
// and output rulers, gradient strip), "Replace Color" (hue spectrum, hue ruler and the range
// presets), "Color Curve" (the curve editor and its channel box) and "Sepia" (the check box
// enables the other rows).
#include "app/editing/panel_section.h"

namespace vantrel::app {

class CurveEditor;
class HistogramBox;
class RulerBox;

class LevelsPanel : public PanelSection {
  Q_OBJECT
 public:
  LevelsPanel(const PanelDecl& decl, EditSession& session, PanelHost& host, QWidget* parent = nullptr);
  RulerBox* InputRuler() const { return in_; }
  RulerBox* OutputRuler() const { return out_; }
  HistogramBox* Histogram() const { return histogram_; }
  void PhotoLoaded(const HistogramCounts& photoCounts) override;

 protected:
  void AfterEditWrite(int row, int32_t value) override;

 private:
  void GripMoved(RulerBox* ruler, int grip);
  HistogramBox* histogram_;
  RulerBox* in_;
  RulerBox* out_;
};

class ReplaceColorPanel : public PanelSection {
  Q_OBJECT
 public:
  ReplaceColorPanel(const PanelDecl& decl, EditSession& session, PanelHost& host, QWidget* parent = nullptr);
  RulerBox* HueRuler() const { return ruler_; }
  QWidget* Spectrum() const { return spectrum_; }
  QComboBox* RangeBox() const;

 protected:
  void DropDownChanged(int row, int index) override;
  void FillBody(const TIEImageEffect* record) override;
  void SetDefaultsBody() override;

 private:
  void ShowHueControls(bool visible);
  QWidget* spectrum_;
  RulerBox* ruler_;
};

class CurvePanel : public PanelSection {
  Q_OBJECT
 public:
  CurvePanel(const PanelDecl& decl, EditSession& session, PanelHost& host, QWidget* parent = nullptr);
  CurveEditor* Editor() const { return editor_; }
  bool SlotEnabled() const override;
  void PhotoLoaded(const HistogramCounts& photoCounts) override;

 protected:
  void DropDownChanged(int row, int index) override;
  void FillBody(const TIEImageEffect* record) override;
  void SetDefaultsBody() override;

 private:
  void CurveChanged();
  CurveEditor* editor_;
};

class SepiaPanel : public PanelSection {
  Q_OBJECT
 public:
  SepiaPanel(const PanelDecl& decl, EditSession& session, PanelHost& host, QWidget* parent = nullptr);
  // Enables the hue, saturation and luminosity rows while the check box is checked.
  void UpdateSepiaControls();

 protected:
  void BeforeCheckWrite(int row, bool checked) override;
  void FillBody(const TIEImageEffect* record) override;
};

}  // namespace vantrel::app
