/*
 * Builds the right-hand adjustment column and connects its panels to the session's effects chain.
 * The constructor creates one section for each entry of AdjustmentPanels, using the registry's
 * factory for the entry's body kind when there is one and a plain PanelSection otherwise, then
 * hides the RAW section. Control changes reach the chain through SyncEffectsChain, which first
 * switches on a disabled chain with the standard slots and then sets one slot's Enabled flag from
 * its panel or its toolbar toggles. FillPanelsFromEffectsChain goes the other way, from the chain
 * into the controls, under a skip guard. QuarterTurn and AutoEnhance write their slots, request a
 * preview update and record a step with the session.
 */
#include "app/editing/adjustment_column.h"

#include <QTimer>
#include <QVBoxLayout>

#include "app/editing/crop_panel.h"
#include "app/editing/edit_session.h"
#include "app/editing/raw_panel.h"
#include "app/editing/special_panels.h"
#include "app/view/image_view.h"
#include "core/effects/effects_list.h"
#include "core/effects/standard_chain.h"
#include "core/info/histogram.h"

namespace vantrel::app {
namespace {

// The counts of the photo's unedited pixels: the reduced preview copy when the chain keeps one,
// else the chain's original, else what the view shows.
HistogramCounts PhotoHistogram(EditSession& session) {
  TIEImageEffectsList& chain = session.Chain();
  if (const TIEBitmap* preview = chain.FastPreviewBitmap()) return ComputeHistogram(*preview);
  // An original that exists but is empty falls through to the view's bitmap.
  if (chain.HasOriginalBitmap() && !chain.OriginalBitmap().Empty())
    return ComputeHistogram(chain.OriginalBitmap());
  return ComputeHistogram(session.View()->Bitmap());
}

std::map<PanelBodyKind, AdjustmentColumn::SectionFactory>& Registry() {
  // The immediately invoked lambda fills the map once, on first use; a function-local static
  // avoids depending on the order in which other files' statics are initialized.
  static std::map<PanelBodyKind, AdjustmentColumn::SectionFactory> factories = [] {
    std::map<PanelBodyKind, AdjustmentColumn::SectionFactory> m;
    // Each factory builds its derived panel from the declaration, session, host and parent that
    // the constructor passes.
    m[PanelBodyKind::Levels] = [](const PanelDecl& d, EditSession& s, PanelHost& h, QWidget* p) -> PanelSection* {
      return new LevelsPanel(d, s, h, p);
    };
    m[PanelBodyKind::ReplaceColor] = [](const PanelDecl& d, EditSession& s, PanelHost& h, QWidget* p) -> PanelSection* {
      return new ReplaceColorPanel(d, s, h, p);
    };
    m[PanelBodyKind::Curve] = [](const PanelDecl& d, EditSession& s, PanelHost& h, QWidget* p) -> PanelSection* {
      return new CurvePanel(d, s, h, p);
    };
    m[PanelBodyKind::Sepia] = [](const PanelDecl& d, EditSession& s, PanelHost& h, QWidget* p) -> PanelSection* {
      return new SepiaPanel(d, s, h, p);
    };
    m[PanelBodyKind::Raw] = [](const PanelDecl& d, EditSession& s, PanelHost& h, QWidget* p) -> PanelSection* {
      return new RawPanel(d, s, h, p);
    };
    m[PanelBodyKind::Crop] = [](const PanelDecl& d, EditSession& s, PanelHost& h, QWidget* p) -> PanelSection* {
      return new CropPanel(d, s, h, p);
    };
    return m;
  }();
  return factories;
}

}  // namespace

void AdjustmentColumn::RegisterSection(PanelBodyKind body, SectionFactory factory) {
  // This overwrites any factory already stored for the body; only columns constructed afterwards
  // use it, because the constructor looks factories up once.
  Registry()[body] = std::move(factory);
}

AdjustmentColumn::AdjustmentColumn(EditSession& session, ToolbarToggles toggles)
    : session_(session), toggles_(toggles), widget_(new QWidget) {
  widget_->setObjectName(QStringLiteral("panelRight"));
  auto* layout = new QVBoxLayout(widget_);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);
  for (const PanelDecl& decl : AdjustmentPanels()) {
    const auto it = Registry().find(decl.body);
    // Sections are parented to widget_, so Qt deletes them along with it; sections_ keeps plain
    // pointers for the lookups.
    PanelSection* section = it != Registry().end() ? it->second(decl, session_, *this, widget_)
                                                   : new PanelSection(decl, session_, *this, widget_);
    sections_.push_back(section);
    layout->addWidget(section);
  }
  layout->addStretch(1);
  // The RAW section stays hidden until ShowRAWPanel(true).
  ShowRAWPanel(false);
}

AdjustmentColumn::~AdjustmentColumn() = default;

PanelSection* AdjustmentColumn::Section(const char* objectName) const {
  // A linear search by the panel's object name; it returns nullptr when no section matches.
  for (PanelSection* s : sections_)
    if (qstrcmp(s->Names().panel, objectName) == 0) return s;
  return nullptr;
}

PanelSection* AdjustmentColumn::SectionWithBody(PanelBodyKind body) const {
  for (PanelSection* s : sections_)
    if (s->Decl().body == body) return s;
  return nullptr;
}

PanelSection* AdjustmentColumn::SectionForSlot(int slot) const {
  // Returns the first section declared for the slot, or nullptr when the slot has no panel.
  for (PanelSection* s : sections_)
    if (s->Decl().slot == slot) return s;
  return nullptr;
}

void AdjustmentColumn::TranslateTexts() {
  for (PanelSection* s : sections_) s->TranslateTexts();
}

void AdjustmentColumn::CollapseAll() {
  for (PanelSection* s : sections_) s->SetCollapsed(true);
}

void AdjustmentColumn::PostRelayout() {
  // Calls made before the event loop runs again are merged into one Relayout.
  if (relayoutPosted_) return;
  relayoutPosted_ = true;
  // Because the timer is tied to widget_, the callback is dropped if the widget is destroyed
  // first.
  QTimer::singleShot(0, widget_, [this] {
    // The flag is cleared before Relayout, so a request made during that pass posts a new one.
    relayoutPosted_ = false;
    Relayout();
  });
}

void AdjustmentColumn::Relayout() {
  // The controls of collapsed panels hidden, those of expanded ones shown; then the column is
  // aligned anew and repainted with its children.
  for (PanelSection* s : sections_) s->Body()->setVisible(!s->Collapsed());
  // activate() makes the layout compute the new geometry now instead of at a later event.
  if (QLayout* l = widget_->layout()) l->activate();
  widget_->updateGeometry();
  widget_->update();
}

void AdjustmentColumn::ShowRAWPanel(bool visible) {
  if (PanelSection* raw = SectionWithBody(PanelBodyKind::Raw)) raw->setVisible(visible);
}

void AdjustmentColumn::ShowRAWParams() {
  // The dynamic_cast skips a plain PanelSection built for the RAW body when no factory was
  // registered.
  if (auto* raw = dynamic_cast<RawPanel*>(SectionWithBody(PanelBodyKind::Raw))) raw->ShowRAWParams();
}

void AdjustmentColumn::Crop() {
  if (auto* crop = dynamic_cast<CropPanel*>(SectionWithBody(PanelBodyKind::Crop))) crop->StartSelection();
}

bool AdjustmentColumn::ApplySelection() {
  auto* crop = dynamic_cast<CropPanel*>(SectionWithBody(PanelBodyKind::Crop));
  // False when no CropPanel section exists; otherwise the panel's own result.
  return crop && crop->ApplySelection();
}

bool AdjustmentColumn::CancelSelection() {
  auto* crop = dynamic_cast<CropPanel*>(SectionWithBody(PanelBodyKind::Crop));
  return crop && crop->CancelSelection();
}

bool AdjustmentColumn::CropWaiting() const {
  auto* crop = dynamic_cast<CropPanel*>(SectionWithBody(PanelBodyKind::Crop));
  return crop && crop->WaitingForDevelopment();
}

void AdjustmentColumn::SyncEffectsChain() {
  TIEImageEffectsList& chain = session_.Chain();
  // Only a disabled chain is rebuilt; an enabled chain, standard or not, is left as it is.
  if (!chain.Enabled()) {
    chain.SetEnabled(true);
    AddStandardChain(chain);
    chain.Update(true);
  }
}

void AdjustmentColumn::SyncEffectsChain(int slot) {
  SyncEffectsChain();
  TIEImageEffectsList& chain = session_.Chain();
  // Non-standard chains, and slots outside 0 to kStandardSlotCount-1, keep their flags.
  if (!IsStandardChain(chain) || slot < 0 || slot >= kStandardSlotCount) return;
  bool enabled = false;
  if (slot == kSlotAutoEnhance) {
    // Auto-enhance is on when any of its three toolbar buttons is checked; null entries count as
    // unchecked.
    for (QToolButton* b : toggles_.autoEnhance) enabled = enabled || (b && b->isChecked());
  } else if (slot == kSlotQuarterTurn) {
    enabled = (toggles_.turnLeft && toggles_.turnLeft->isChecked()) ||
              (toggles_.turnRight && toggles_.turnRight->isChecked());
  } else if (PanelSection* s = SectionForSlot(slot)) {
    // Other slots take the flag from the panel declared for them; a slot without a panel is
    // switched off.
    enabled = s->SlotEnabled();
  }
  chain.Items(slot).Enabled = enabled;
}

void AdjustmentColumn::FillPanelsFromEffectsChain() {
  // The documented guard of the filling: every handler of the column (and the window's) stands
  // still while it runs. The panels fill their controls without change signals as well.
  EditSession::SkipGuard guard(session_);
  TIEImageEffectsList& chain = session_.Chain();
  // Panels read the chain only when it is enabled and has the standard layout; otherwise every
  // Fill gets nullptr, as do the panels whose slot is negative.
  const bool fromChain = chain.Enabled() && IsStandardChain(chain);
  for (PanelSection* s : sections_) {
    const int slot = s->Decl().slot;
    s->Fill(fromChain && slot >= 0 ? &chain.Items(slot) : nullptr);
  }
  const TIEImageEffect* enhance = fromChain ? &chain.Items(kSlotAutoEnhance) : nullptr;
  // A button is checked only if the slot is enabled and its method is the one at that button's
  // index; a disabled or absent slot clears all three.
  for (int n = 0; n < 3; ++n) {
    if (QToolButton* b = toggles_.autoEnhance[static_cast<size_t>(n)])
      b->setChecked(enhance && enhance->Enabled && enhance->AutoEnhance_Method == kAutoEnhanceMethods[n]);
  }
  const TIEImageEffect* turn = fromChain ? &chain.Items(kSlotQuarterTurn) : nullptr;
  // Left stands for 90 degrees and right for -90, the values QuarterTurn writes.
  if (toggles_.turnLeft) toggles_.turnLeft->setChecked(turn && turn->Enabled && turn->Rotate_Angle == 90.0);
  if (toggles_.turnRight) toggles_.turnRight->setChecked(turn && turn->Enabled && turn->Rotate_Angle == -90.0);
  // Histograms are recounted only when the file name changes, so refilling after an edit of the
  // same photo does not count them again.
  if (photo_ != session_.FileName()) {
    photo_ = session_.FileName();
    // After the opening has brought the chain up to date: the histograms are then counted on
    // the reduced preview copy of a large photo, once for every panel that draws one.
    QTimer::singleShot(0, widget_, [this] {
      const HistogramCounts counts = PhotoHistogram(session_);
      for (PanelSection* s : sections_) s->PhotoLoaded(counts);
    });
  }
  widget_->update();
}

void AdjustmentColumn::QuarterTurn(int turn) {
  // Changes that arrive while the panels are being filled are ignored.
  if (session_.SkipChanges()) return;
  SyncEffectsChain(kSlotQuarterTurn);
  if (!IsStandardChain(session_.Chain())) return;
  TIEImageEffect& r = session_.Chain().Items(kSlotQuarterTurn);
  // turn < 0 (left) writes 90, turn > 0 (right) writes -90, and 0 writes 0.
  r.Rotate_Angle = turn < 0 ? 90.0 : (turn > 0 ? -90.0 : 0.0);
  r.Rotate_AndCrop = false;
  r.Rotate_Antialias = ierFast;
  session_.RequestPreviewUpdate(false);
  session_.RecordStep();
}

// The button index and pressed state are ignored; the method is read back from the toggles'
// current states.
void AdjustmentColumn::AutoEnhance(int /*button*/, bool /*pressed*/) {
  if (session_.SkipChanges()) return;
  SyncEffectsChain(kSlotAutoEnhance);
  if (!IsStandardChain(session_.Chain())) return;
  int method = -1;
  // The first checked button in order wins; with none checked, -1 is written, and SyncEffectsChain
  // has already cleared the slot's Enabled flag.
  for (int n = 0; n < 3 && method < 0; ++n) {
    QToolButton* b = toggles_.autoEnhance[static_cast<size_t>(n)];
    if (b && b->isChecked()) method = kAutoEnhanceMethods[n];
  }
  session_.Chain().Items(kSlotAutoEnhance).AutoEnhance_Method = method;
  session_.RequestPreviewUpdate(true);
  session_.RecordStep();
}

}  // namespace vantrel::app
