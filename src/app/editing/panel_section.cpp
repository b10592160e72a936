/*
 * Builds one collapsible adjustment panel from a PanelDecl: a heading button that toggles a body
 * with one row per declared control, an extra layout for the panel's own widgets, and a Set
 * Defaults button. User changes flow from a control's handler to Commit or a direct write: the
 * host syncs the chain for the declaration's slot, the value is written into that slot's record,
 * and a throttled preview is requested. Each handler returns at once while the session's
 * SkipChanges guard is set, and undo steps are recorded only when the guard was clear before the
 * handler ran. Fill loads the controls from a record with their signals blocked, so filling
 * neither writes nor records anything.
 */
#include "app/editing/panel_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/editing/edit_session.h"
#include "app/editing/panel_widget_names.h"
#include "app/i18n/translated_message.h"
#include "core/i18n/pack_messages.h"

namespace vantrel::app {
namespace {

constexpr int kLabelWidth = 78;
constexpr int kEditWidth = 44;

// A null or empty key gives an empty text; pack texts come from PackMessage, all others from Tr.
QString KeyText(const char* key, bool pack) {
  if (!key || !*key) return QString();
  return pack ? QString::fromStdString(PackMessage(key)) : Tr(key);
}

// The three kinds that get a slider next to their text box.
bool HasSlider(PanelControlKind k) {
  return k == PanelControlKind::SliderBox || k == PanelControlKind::GammaBox || k == PanelControlKind::AngleBox;
}

}  // namespace

PanelSection::PanelSection(const PanelDecl& decl, EditSession& session, PanelHost& host, QWidget* parent)
    : QWidget(parent), decl_(decl), names_(WidgetNamesOf(decl)), session_(session), host_(host) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  heading_ = new QToolButton(this);
  heading_->setObjectName(QString::fromLatin1(names_.panel));
  heading_->setText(QString::fromLatin1(decl.caption));
  heading_->setArrowType(Qt::RightArrow);
  heading_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  heading_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  heading_->setAutoRaise(true);
  outer->addWidget(heading_);

  body_ = new QWidget(this);
  body_->setObjectName(QString::fromLatin1(names_.panel) + QStringLiteral("_Body"));
  auto* layout = new QVBoxLayout(body_);
  layout->setContentsMargins(8, 2, 6, 6);
  layout->setSpacing(3);
  BuildRows(layout);
  extra_ = new QVBoxLayout;
  extra_->setSpacing(3);
  layout->addLayout(extra_);
  defaults_ = new QPushButton(QStringLiteral("Set Defaults"), body_);
  defaults_->setObjectName(QString::fromLatin1(names_.defaults));
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch(1);
  buttonRow->addWidget(defaults_);
  layout->addLayout(buttonRow);
  outer->addWidget(body_);
  // The body starts hidden, which matches the heading's right arrow.
  body_->hide();

  connect(heading_, &QToolButton::clicked, this, [this] { SetCollapsed(!collapsed_); });
  // The first RecordStep closes any step still in progress so it is not merged with the reset; the
  // second records whatever state the reset left.
  connect(defaults_, &QPushButton::clicked, this, [this] {
    session_.RecordStep();
    SetDefaults();
    session_.RecordStep();
  });
}

void PanelSection::SetCollapsed(bool collapsed) {
  collapsed_ = collapsed;
  heading_->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
  body_->setVisible(!collapsed);
  // The host re-lays out the column, since showing or hiding a body changes its height.
  host_.PostRelayout();
}

void PanelSection::BuildRows(QVBoxLayout* layout) {
  // rows_, decl_.controls and names_.controls share one index, so row i always belongs to control
  // i.
  rows_.resize(decl_.controls.size());
  for (size_t i = 0; i < decl_.controls.size(); ++i) {
    const PanelControlDecl& c = decl_.controls[i];
    const ControlWidgetNames& names = names_.controls[i];
    Row& r = rows_[i];
    const int row = static_cast<int>(i);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    // A check box carries its label in its own text, so it gets no separate QLabel.
    if (c.kind != PanelControlKind::CheckBox && c.label && *c.label) {
      r.label = new QLabel(KeyText(c.label, c.packText), body_);
      r.label->setFixedWidth(kLabelWidth);
      line->addWidget(r.label);
    }
    switch (c.kind) {
      case PanelControlKind::DropDown: {
        r.combo = new QComboBox(body_);
        r.combo->setObjectName(QString::fromLatin1(names.edit));
        for (const char* item : c.items) r.combo->addItem(KeyText(item, c.packText));
        line->addWidget(r.combo, 1);
        // The guard is read before ComboChanged runs, so a change the program made under SkipGuard
        // never records a step.
        connect(r.combo, &QComboBox::currentIndexChanged, this, [this, row](int index) {
          const bool user = !session_.SkipChanges();
          ComboChanged(row, index);
          if (user) session_.RecordStep();
        });
        break;
      }
      case PanelControlKind::CheckBox: {
        r.check = new QCheckBox(KeyText(c.label, c.packText), body_);
        r.check->setObjectName(QString::fromLatin1(names.edit));
        line->addWidget(r.check, 1);
        connect(r.check, &QCheckBox::toggled, this, [this, row](bool checked) {
          const bool user = !session_.SkipChanges();
          CheckChanged(row, checked);
          if (user) session_.RecordStep();
        });
        break;
      }
      default: {
        if (HasSlider(c.kind)) {
          r.slider = new QSlider(Qt::Horizontal, body_);
          r.slider->setObjectName(QString::fromLatin1(names.slider));
          r.slider->setRange(c.min, c.max);
          r.slider->setPageStep(10);
          r.slider->setTickPosition(QSlider::NoTicks);
          // The slider starts at the position of the control's fallback value, matching the
          // default text its box gets below.
          r.slider->setValue(SliderPositionOf(c, c.fallback));
          line->addWidget(r.slider, 1);
          QSlider* slider = r.slider;
          connect(slider, &QSlider::valueChanged, this, [this, row, slider](int position) {
            const bool user = !session_.SkipChanges();
            SliderChanged(row, position);
            // A drag is one step, recorded when the slider is let go; keys and page clicks are
            // a step each.
            if (user && !slider->isSliderDown()) session_.RecordStep();
          });
          // Letting go of a drag always ends a step, whatever the guard says, because valueChanged
          // skipped recording while the slider was held down.
          connect(slider, &QSlider::sliderReleased, this, [this] { session_.RecordStep(); });
        }
        // Every kind other than a drop-down or a check box gets a text box, and the gamma and
        // read-only boxes cannot be typed into.
        r.edit = new QLineEdit(QString::fromStdString(DefaultText(c)), body_);
        r.edit->setObjectName(QString::fromLatin1(names.edit));
        r.edit->setFixedWidth(kEditWidth);
        r.edit->setReadOnly(c.kind == PanelControlKind::GammaBox || c.kind == PanelControlKind::ReadOnlyBox);
        if (c.kind != PanelControlKind::LevelsBox) line->addWidget(r.edit);
        // textChanged fires for typing and for setText alike, but only editingFinished (Enter or
        // loss of focus) records a step.
        connect(r.edit, &QLineEdit::textChanged, this, [this, row] { EditChanged(row); });
        connect(r.edit, &QLineEdit::editingFinished, this, [this] {
          if (!session_.SkipChanges()) session_.RecordStep();
        });
        break;
      }
    }
    // The levels boxes are placed by their panel, between its rulers.
    if (c.kind == PanelControlKind::LevelsBox) {
      // The unused row layout is deleted; the box stays a child of body_ and its panel places it,
      // while the label is hidden.
      delete line;
      if (r.label) r.label->hide();
    } else {
      layout->addLayout(line);
    }
  }
}

// The first character of the current locale's decimal point is used, with '.' when that point is
// empty; value texts are both written and parsed with it.
char PanelSection::DecimalSeparator() {
  const QString point = QLocale().decimalPoint();
  return point.isEmpty() ? '.' : point.at(0).toLatin1();
}

// decl_.slot indexes the session's chain, so the chain must already hold that slot; Commit and the
// other writers sync it first.
TIEImageEffect& PanelSection::Record() const { return session_.Chain().Items(decl_.slot); }

const PanelControlDecl& PanelSection::Control(int row) const { return decl_.controls[static_cast<size_t>(row)]; }

QString PanelSection::ValueText(int row, double value) const {
  return QString::fromStdString(ControlValueText(Control(row), value, DecimalSeparator()));
}

void PanelSection::SliderChanged(int row, int position) {
  if (session_.SkipChanges()) return;
  // The box shows the value the slider stands for; like typing, only a changed text is a change.
  const double value = ValueOfPosition(Control(row), position);
  const QString text = ValueText(row, value);
  QLineEdit* edit = Edit(row);
  // Two slider positions that stand for the same displayed text commit nothing the second time.
  if (edit->text() == text) return;
  {
    // Without the blocker, setText would run EditChanged and commit the same value a second time.
    const QSignalBlocker quiet(edit);
    edit->setText(text);
  }
  Commit(row, value);
}

void PanelSection::EditChanged(int row) {
  if (session_.SkipChanges()) return;
  // Typed (or set by a panel's own code): the text stands for a value by the typing rules of its
  // kind; the slider follows without a change of its own.
  const double value = ControlValueOfText(Control(row), Edit(row)->text().toStdString(), DecimalSeparator());
  if (QSlider* s = Slider(row)) {
    // Blocking the slider keeps SliderChanged from rewriting the typed text with a rounded one.
    const QSignalBlocker quiet(s);
    s->setValue(SliderPositionOf(Control(row), value));  // clamps; the record does not
  }
  Commit(row, value);
}

void PanelSection::Commit(int row, double value) {
  const PanelControlDecl& c = Control(row);
  // The host brings the chain in line for this slot before the record is written, so Record() has
  // a record to return.
  host_.SyncEffectsChain(decl_.slot);
  WriteControlValue(decl_, c, Record(), value);
  if (c.kind != PanelControlKind::GammaBox && c.kind != PanelControlKind::AngleBox)
    AfterEditWrite(row, static_cast<int32_t>(value));
  session_.RequestPreviewUpdate(false);
}

void PanelSection::ComboChanged(int row, int index) {
  if (session_.SkipChanges()) return;
  const PanelControlDecl& c = Control(row);
  // A drop-down with no field in the record goes only to the panel's own handler: there is no
  // chain sync, no write and no preview request.
  if (!HasField(c)) {
    DropDownChanged(row, index);
    return;
  }
  host_.SyncEffectsChain(decl_.slot);
  WriteControlValue(decl_, c, Record(), index);
  session_.RequestPreviewUpdate(false);
}

void PanelSection::CheckChanged(int row, bool checked) {
  if (session_.SkipChanges()) return;
  // The panel's hook runs before the chain is synced and the flag is written.
  BeforeCheckWrite(row, checked);
  host_.SyncEffectsChain(decl_.slot);
  WriteControlValue(decl_, Control(row), Record(), checked ? 1 : 0);
  session_.RequestPreviewUpdate(false);
}

// The slot counts as enabled when any control declared to enable it is away from neutral, for
// example a drop-down showing index 2 under IndexNotZero. With no such control it is false.
bool PanelSection::SlotEnabled() const {
  for (size_t i = 0; i < decl_.controls.size(); ++i) {
    const PanelControlDecl& c = decl_.controls[i];
    const Row& r = rows_[i];
    switch (c.enables) {
      case PanelEnables::TextNotDefault:
        if (r.edit && !IsNeutralText(c, r.edit->text().toStdString())) return true;
        break;
      case PanelEnables::IndexNotZero:
        if (r.combo && r.combo->currentIndex() > 0) return true;
        break;
      case PanelEnables::Checked:
        if (r.check && r.check->isChecked()) return true;
        break;
      case PanelEnables::Never:
        break;
    }
  }
  return false;
}

void PanelSection::Fill(const TIEImageEffect* record) {
  // The program sets these controls: none of them reports a change.
  for (size_t i = 0; i < decl_.controls.size(); ++i) {
    const PanelControlDecl& c = decl_.controls[i];
    const Row& r = rows_[i];
    // With no record every control shows its fallback value, and check boxes show unchecked.
    const double value = record ? ControlValue(*record, c) : c.fallback;
    switch (c.kind) {
      case PanelControlKind::DropDown:
        if (HasField(c)) {
          const QSignalBlocker quiet(r.combo);
          // The stored value becomes the item index truncated to an int; drop-downs with no field
          // keep their current item.
          r.combo->setCurrentIndex(static_cast<int>(value));
        }
        break;
      case PanelControlKind::CheckBox: {
        const QSignalBlocker quiet(r.check);
        r.check->setChecked(record && value != 0);
        break;
      }
      default: {
        // Without a record the box shows its default text, which the fallback stands for.
        const QSignalBlocker quietEdit(r.edit);
        r.edit->setText(record ? ValueText(static_cast<int>(i), value) : QString::fromStdString(DefaultText(c)));
        if (r.slider) {
          const QSignalBlocker quietSlider(r.slider);
          r.slider->setValue(SliderPositionOf(c, value));
        }
        if (c.kind != PanelControlKind::GammaBox && c.kind != PanelControlKind::AngleBox)
          AfterEditWrite(static_cast<int>(i), static_cast<int32_t>(value));
        break;
      }
    }
  }
  // The panel's own part is filled only after every row holds its new value.
  FillBody(record);
}

// No signals are blocked, so each control that actually changes commits and requests a preview
// through its usual handler unless SkipChanges is set.
void PanelSection::SetDefaults() {
  // Texts first (each through its change handler, which fires only when the text changes), then
  // drop-downs, then check boxes: sepia's values are reset before its box is cleared.
  for (size_t i = 0; i < decl_.controls.size(); ++i) {
    const PanelControlDecl& c = decl_.controls[i];
    if (rows_[i].edit) rows_[i].edit->setText(QString::fromStdString(DefaultText(c)));
  }
  // Index 0 is every drop-down's default item.
  for (const Row& r : rows_)
    if (r.combo) r.combo->setCurrentIndex(0);
  for (const Row& r : rows_)
    if (r.check) r.check->setChecked(false);
  SetDefaultsBody();
}

void PanelSection::TranslateTexts() {
  heading_->setText(Tr(decl_.caption));
  defaults_->setText(Tr("Set Defaults"));
  for (size_t i = 0; i < decl_.controls.size(); ++i) {
    const PanelControlDecl& c = decl_.controls[i];
    const Row& r = rows_[i];
    if (r.label) r.label->setText(KeyText(c.label, c.packText));
    if (r.check) r.check->setText(KeyText(c.label, c.packText));
    if (r.combo) {
      // The loop stops at the shorter of the combo's item count and the declared items, so a
      // mismatch cannot index past either one.
      for (int k = 0; k < r.combo->count() && k < static_cast<int>(c.items.size()); ++k)
        r.combo->setItemText(k, KeyText(c.items[static_cast<size_t>(k)], c.packText));
    }
  }
}

}  // namespace vantrel::app
