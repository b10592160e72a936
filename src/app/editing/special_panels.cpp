/*
 * Implements the panels whose controls go beyond the declared rows. Levels couples two RulerBoxes
 * to its integer boxes in both directions: a grip drag writes box text, and a box write moves its
 * grip with signals blocked. Replace Color keeps a hue ruler's two grips in the record and shows
 * the ruler only for a range other than the first entry. Curve wraps a CurveEditor whose changes
 * go into the curves slot's record, and Sepia enables its rows from its check box. Ruler drags and
 * curve edits each record one history step when they end.
 */
#include "app/editing/special_panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "app/editing/curve_editor.h"
#include "app/editing/edit_session.h"
#include "app/editing/ruler_box.h"
#include "app/histogram/histogram_box.h"
#include "core/effects/effects_list.h"
#include "core/effects/standard_chain.h"
#include "core/info/histogram.h"
#include "core/util/rounding.h"

namespace vantrel::app {
namespace {

// A strip painted left to right by `colour(t)`, t from 0 to 1.
class PaintedStrip : public QWidget {
 public:
  PaintedStrip(std::function<QColor(double)> colour, int height, QWidget* parent)
      : QWidget(parent), colour_(std::move(colour)) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Inset like the rulers, so a grip stands over its own colour.
    const int left = 6, right = width() - 6;
    for (int x = left; x < right; ++x) {
      // Example: a width of 112 gives columns 6 to 105, and t = (x - 6) / 99, which is 0 at the
      // first column and 1 at the last.
      p.setPen(colour_(static_cast<double>(x - left) / std::max(1, right - left - 1)));
      p.drawLine(x, 0, x, height() - 1);
    }
  }

 private:
  std::function<QColor(double)> colour_;
};

}  // namespace

// ---- Levels ------------------------------------------------------------------------------------

LevelsPanel::LevelsPanel(const PanelDecl& decl, EditSession& session, PanelHost& host, QWidget* parent)
    : PanelSection(decl, session, host, parent) {
  QVBoxLayout* layout = ExtraLayout();
  histogram_ = new HistogramBox(Body());
  histogram_->setObjectName(QStringLiteral("hstLevels"));
  histogram_->SetKind(HistogramBox::Kind::All);  // red, green and blue
  histogram_->SetStyle(HistogramBox::Style::Combined);  // as filled lines
  histogram_->setFixedHeight(80);
  in_ = new RulerBox(3, 0, 255, Body());
  in_->setObjectName(QStringLiteral("rulLevelsIn"));
  in_->SetGripColor(0, QColor(0x10, 0x10, 0x10));
  in_->SetGripColor(1, QColor(0x80, 0x80, 0x80));
  in_->SetGripColor(2, QColor(0xF0, 0xF0, 0xF0));
  // The input grips start at 0, 128 and 255 and the output grips at 0 and 255. These calls come
  // before the connections below, so they run no handler.
  in_->SetGripPosition(1, 128);
  in_->SetGripPosition(2, 255);
  out_ = new RulerBox(2, 0, 255, Body());
  out_->setObjectName(QStringLiteral("rulLevelsOut"));
  out_->SetGripColor(0, QColor(0x10, 0x10, 0x10));
  out_->SetGripColor(1, QColor(0xF0, 0xF0, 0xF0));
  out_->SetGripPosition(1, 255);

  // Puts the boxes of `rows` side by side, with a stretch between them and none before the first.
  auto boxes = [&](std::initializer_list<int> rows) {
    auto* line = new QHBoxLayout;
    for (int r : rows) {
      if (r != *rows.begin()) line->addStretch(1);
      line->addWidget(Edit(r));
    }
    return line;
  };
  // The first label of each ruler is its caption ("Input Levels", "Output Levels").
  Label(0)->show();
  Label(0)->setFixedWidth(QWIDGETSIZE_MAX);
  Label(3)->show();
  Label(3)->setFixedWidth(QWIDGETSIZE_MAX);
  layout->addWidget(Label(0));
  layout->addWidget(histogram_);
  layout->addWidget(in_);
  layout->addLayout(boxes({0, 1, 2}));
  layout->addWidget(Label(3));
  layout->addWidget(new PaintedStrip([](double t) { const int v = static_cast<int>(std::lround(t * 255)); return QColor(v, v, v); }, 10, Body()));
  layout->addWidget(out_);
  layout->addLayout(boxes({3, 4}));

  // GripMoved turns a grip move into box text; dragFinished records the whole drag as one history
  // step.
  connect(in_, &RulerBox::gripMoved, this, [this](int g) { GripMoved(in_, g); });
  connect(out_, &RulerBox::gripMoved, this, [this](int g) { GripMoved(out_, g); });
  connect(in_, &RulerBox::dragFinished, this, [this] { Session().RecordStep(); });
  connect(out_, &RulerBox::dragFinished, this, [this] { Session().RecordStep(); });
}

void LevelsPanel::PhotoLoaded(const HistogramCounts& photoCounts) {
  histogram_->SetCounts(photoCounts);
}

void LevelsPanel::AfterEditWrite(int row, int32_t value) {
  // Rows with a negative grip belong to no ruler. Grips 0 to 2 are on the input ruler and 3 to 4
  // on the output ruler, so declared grip 4 moves out_'s grip 1.
  const int grip = Decl().controls[static_cast<size_t>(row)].grip;
  if (grip < 0) return;
  // The grip follows the box; it is not a move of the user's.
  RulerBox* ruler = grip < 3 ? in_ : out_;
  const QSignalBlocker quiet(ruler);
  ruler->SetGripPosition(grip < 3 ? grip : grip - 3, value);
}

void LevelsPanel::GripMoved(RulerBox* ruler, int grip) {
  if (Session().SkipChanges()) return;
  const double pos = ruler->GripPosition(grip);
  const int declared = ruler == in_ ? grip : grip + 3;
  // The mid-tone grip is rounded (halves to even), the others truncated.
  const int value = ruler == in_ && grip == 1 ? Round(pos) : static_cast<int>(std::trunc(pos));
  // Every declared row bound to this grip gets the integer as its text.
  for (size_t i = 0; i < Decl().controls.size(); ++i)
    if (Decl().controls[i].grip == declared) Edit(static_cast<int>(i))->setText(QString::number(value));
}

// ---- Replace Color -----------------------------------------------------------------------------

ReplaceColorPanel::ReplaceColorPanel(const PanelDecl& decl, EditSession& session, PanelHost& host, QWidget* parent)
    : PanelSection(decl, session, host, parent) {
  // The hue is t * 359, capped at 359, at full saturation and value, so the strip lines up with
  // the ruler's 0..359 scale.
  spectrum_ = new PaintedStrip([](double t) { return QColor::fromHsv(std::min(359, static_cast<int>(t * 359.0)), 255, 255); },
                               14, Body());
  spectrum_->setObjectName(QStringLiteral("Image1"));
  ruler_ = new RulerBox(2, 0, 359, Body());
  ruler_->setObjectName(QStringLiteral("RulerHueRange"));
  ExtraLayout()->addWidget(spectrum_);
  ExtraLayout()->addWidget(ruler_);
  // The ruler stays hidden until a range other than the first entry is chosen.
  ShowHueControls(false);
  connect(ruler_, &RulerBox::gripMoved, this, [this] {
    // RulerHueRangeRulerPosChange: both grips, rounded, into the record.
    if (Session().SkipChanges()) return;
    // The chain is synced before Record() is used, and both grips are written on every move of
    // either one.
    Host().SyncEffectsChain(Decl().slot);
    Record().HSL_MinHue = Round(ruler_->GripPosition(0));
    Record().HSL_MaxHue = Round(ruler_->GripPosition(1));
    Session().RequestPreviewUpdate(false);
  });
  connect(ruler_, &RulerBox::dragFinished, this, [this] { Session().RecordStep(); });
}

QComboBox* ReplaceColorPanel::RangeBox() const { return Combo(3); }

void ReplaceColorPanel::ShowHueControls(bool visible) {
  spectrum_->setVisible(visible);
  ruler_->setVisible(visible);
  // Showing or hiding the ruler changes the panel's height, hence the relayout request.
  Host().PostRelayout();
}

void ReplaceColorPanel::DropDownChanged(int /*row*/, int index) {
  // cmbHSL_RangeChange: no guard of its own; each grip move writes through the ruler's handler.
  ShowHueControls(index > 0);
  const auto presets = HueRangePresets();
  if (index >= 0 && index < static_cast<int>(presets.size())) {
    ruler_->SetGripPosition(0, presets[static_cast<size_t>(index)].minHue);
    ruler_->SetGripPosition(1, presets[static_cast<size_t>(index)].maxHue);
  }
}

void ReplaceColorPanel::FillBody(const TIEImageEffect* record) {
  // A null record gives the empty range 0..0.
  const int minHue = record ? record->HSL_MinHue : 0;
  const int maxHue = record ? record->HSL_MaxHue : 0;
  {
    const QSignalBlocker quiet(ruler_);
    ruler_->SetGripPosition(0, minHue);
    ruler_->SetGripPosition(1, maxHue);
  }
  // A stored range is shown as "Custom", whatever preset it matches.
  const int index = minHue != 0 || maxHue != 0 ? kHueRangeCustomIndex : 0;
  {
    const QSignalBlocker quiet(RangeBox());
    RangeBox()->setCurrentIndex(index);
  }
  ShowHueControls(index > 0);
}

void ReplaceColorPanel::SetDefaultsBody() {
  // The range went to "Master" (its handler moved the grips); grips left elsewhere go to 0 too.
  ruler_->SetGripPosition(0, 0);
  ruler_->SetGripPosition(1, 0);
  ShowHueControls(false);
}

// ---- Color Curve -------------------------------------------------------------------------------

CurvePanel::CurvePanel(const PanelDecl& decl, EditSession& session, PanelHost& host, QWidget* parent)
    : PanelSection(decl, session, host, parent) {
  editor_ = new CurveEditor(Body());
  // The editor goes above the channel box.
  if (auto* layout = qobject_cast<QVBoxLayout*>(Body()->layout())) layout->insertWidget(0, editor_);
  connect(editor_, &CurveEditor::curveChanged, this, &CurvePanel::CurveChanged);
  connect(editor_, &CurveEditor::editFinished, this, [this] { Session().RecordStep(); });
}

// The curves slot counts as enabled only while the editor holds a specified curve.
bool CurvePanel::SlotEnabled() const { return editor_->Curve().CurveSpecified(); }

void CurvePanel::PhotoLoaded(const HistogramCounts& photoCounts) {
  editor_->SetHistogram(photoCounts);
}

void CurvePanel::CurveChanged() {
  // IEColorCurve1Change.
  if (Session().SkipChanges()) return;
  TIEImageEffectsList& chain = Session().Chain();
  // The chain is switched on, and built when empty, before the record is touched; if it still has
  // no curves slot, the change is dropped.
  if (!chain.Enabled()) chain.SetEnabled(true);
  if (chain.Count() == 0) Host().SyncEffectsChain(Decl().slot);
  if (chain.Count() <= kSlotCurves) return;  // not the editor's chain
  TIEImageEffect& r = Record();
  const TIEColorCurve& curve = editor_->Curve();
  // An unspecified curve is stored as an empty string. The second sync lets the slot's Enabled
  // flag follow the curve just written.
  r.ColorCurve_CurvePoints = curve.CurveSpecified() ? curve.WriteCurveToStr() : std::string();
  r.ColorCurve_Channel = curve.Channel();
  Host().SyncEffectsChain(Decl().slot);
  Session().RequestPreviewUpdate(false);
}

void CurvePanel::DropDownChanged(int /*row*/, int index) {
  // cmbChannelChange.
  editor_->Curve().SetChannel(static_cast<TIECurveChannel>(index));
  editor_->update();
  TIEImageEffectsList& chain = Session().Chain();
  if (chain.Enabled() && chain.Count() >= kSlotCurves + 1) {
    Record().ColorCurve_Channel = static_cast<TIECurveChannel>(index);
    Session().RequestPreviewUpdate(false);
  }
}

void CurvePanel::FillBody(const TIEImageEffect* record) {
  TIEColorCurve& curve = editor_->Curve();
  // All curves are reset first, so a null record or one with no points leaves none. The channel
  // falls back to ieccRGB.
  curve.ResetAllCurves();
  TIECurveChannel channel = ieccRGB;
  if (record) {
    if (!record->ColorCurve_CurvePoints.empty()) curve.ReadCurveFromStr(record->ColorCurve_CurvePoints);
    channel = record->ColorCurve_Channel;
  }
  curve.SetChannel(channel);
  {
    const QSignalBlocker quiet(Combo(0));
    // The channel box is set with its signals blocked, so this change is not reported as a user
    // choice.
    Combo(0)->setCurrentIndex(static_cast<int>(channel));
  }
  editor_->update();
}

void CurvePanel::SetDefaultsBody() {
  TIEColorCurve& curve = editor_->Curve();
  // Nothing to reset raises nothing.
  if (!curve.CurveSpecified() && curve.Channel() == ieccRGB && Combo(0)->currentIndex() == 0) return;
  curve.SetChannel(ieccRGB);
  curve.ResetAllCurves();  // its change event clears the points and switches slot 7 off
  Combo(0)->setCurrentIndex(0);
  editor_->update();
}

// ---- Sepia -------------------------------------------------------------------------------------

SepiaPanel::SepiaPanel(const PanelDecl& decl, EditSession& session, PanelHost& host, QWidget* parent)
    : PanelSection(decl, session, host, parent) {
  // Runs once so the rows start out matching the check box's initial state.
  UpdateSepiaControls();
}

void SepiaPanel::UpdateSepiaControls() {
  // The rows from 1 on follow row 0's check box; the null checks cover rows that lack a label,
  // slider or box.
  const bool on = Check(0)->isChecked();
  for (int i = 1; i < static_cast<int>(Decl().controls.size()); ++i) {
    if (Label(i)) Label(i)->setEnabled(on);
    if (Slider(i)) Slider(i)->setEnabled(on);
    if (Edit(i)) Edit(i)->setEnabled(on);
  }
}

// The arguments are unused: the state is read from the check box itself.
void SepiaPanel::BeforeCheckWrite(int, bool) { UpdateSepiaControls(); }

void SepiaPanel::FillBody(const TIEImageEffect*) { UpdateSepiaControls(); }

}  // namespace vantrel::app
