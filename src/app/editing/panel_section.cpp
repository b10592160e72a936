#include "app/editing/panel_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/editing/edit_session.h"
#include "app/i18n/translated_message.h"
#include "core/effects/standard_chain.h"
#include "core/shell/crop_rotate_rules.h"
#include "core/i18n/pack_messages.h"

namespace vantrel::app {
namespace {

constexpr int kLabelWidth = 78;
constexpr int kEditWidth = 44;

QString KeyText(const char* key, bool pack) {
  if (!key || !*key) return QString();
  return pack ? QString::fromStdString(PackMessage(key)) : Tr(key);
}

bool HasSlider(PanelControlKind k) {
  return k == PanelControlKind::SliderBox || k == PanelControlKind::GammaBox || k == PanelControlKind::AngleBox;
}

}  // namespace

PanelSection::PanelSection(const PanelDecl& decl, EditSession& session, PanelHost& host, QWidget* parent)
    : QWidget(parent), decl_(decl), session_(session), host_(host) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  heading_ = new QToolButton(this);
  heading_->setObjectName(QString::fromLatin1(decl.objectName));
  heading_->setText(QString::fromLatin1(decl.caption));
  heading_->setArrowType(Qt::RightArrow);
  heading_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  heading_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  heading_->setAutoRaise(true);
  outer->addWidget(heading_);

  body_ = new QWidget(this);
  body_->setObjectName(QString::fromLatin1(decl.objectName) + QStringLiteral("_Body"));
  auto* layout = new QVBoxLayout(body_);
  layout->setContentsMargins(8, 2, 6, 6);
  layout->setSpacing(3);
  BuildRows(layout);
  extra_ = new QVBoxLayout;
  extra_->setSpacing(3);
  layout->addLayout(extra_);
  defaults_ = new QPushButton(QStringLiteral("Set Defaults"), body_);
  defaults_->setObjectName(QString::fromLatin1(decl.defaultsButton));
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch(1);
  buttonRow->addWidget(defaults_);
  layout->addLayout(buttonRow);
  outer->addWidget(body_);
  body_->hide();

  connect(heading_, &QToolButton::clicked, this, [this] { SetCollapsed(!collapsed_); });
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
  host_.PostRelayout();
}

void PanelSection::BuildRows(QVBoxLayout* layout) {
  rows_.resize(decl_.controls.size());
  for (size_t i = 0; i < decl_.controls.size(); ++i) {
    const PanelControlDecl& c = decl_.controls[i];
    Row& r = rows_[i];
    const int row = static_cast<int>(i);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    if (c.kind != PanelControlKind::CheckBox && c.label && *c.label) {
      r.label = new QLabel(KeyText(c.label, c.packText), body_);
      r.label->setFixedWidth(kLabelWidth);
      line->addWidget(r.label);
    }
    switch (c.kind) {
      case PanelControlKind::DropDown: {
        r.combo = new QComboBox(body_);
        r.combo->setObjectName(QString::fromLatin1(c.editName));
        for (const char* item : c.items) r.combo->addItem(KeyText(item, c.packText));
        line->addWidget(r.combo, 1);
        connect(r.combo, &QComboBox::currentIndexChanged, this, [this, row](int index) {
          const bool user = !session_.SkipChanges();
          ComboChanged(row, index);
          if (user) session_.RecordStep();
        });
        break;
      }
      case PanelControlKind::CheckBox: {
        r.check = new QCheckBox(KeyText(c.label, c.packText), body_);
        r.check->setObjectName(QString::fromLatin1(c.editName));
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
          r.slider->setObjectName(QString::fromLatin1(c.sliderName));
          r.slider->setRange(c.min, c.max);
          r.slider->setPageStep(10);
          r.slider->setTickPosition(QSlider::NoTicks);
          r.slider->setValue(c.fallback * c.scale);
          line->addWidget(r.slider, 1);
          QSlider* slider = r.slider;
          connect(slider, &QSlider::valueChanged, this, [this, row, slider](int position) {
            const bool user = !session_.SkipChanges();
            SliderChanged(row, position);
            // A drag is one step, recorded when the slider is let go; keys and page clicks are
            // a step each.
            if (user && !slider->isSliderDown()) session_.RecordStep();
          });
          connect(slider, &QSlider::sliderReleased, this, [this] { session_.RecordStep(); });
        }
        r.edit = new QLineEdit(QString::fromStdString(DefaultText(c)), body_);
        r.edit->setObjectName(QString::fromLatin1(c.editName));
        r.edit->setFixedWidth(kEditWidth);
        r.edit->setReadOnly(c.kind == PanelControlKind::GammaBox || c.kind == PanelControlKind::ReadOnlyBox);
        if (c.kind != PanelControlKind::LevelsBox) line->addWidget(r.edit);
        connect(r.edit, &QLineEdit::textChanged, this, [this, row] { EditChanged(row); });
        connect(r.edit, &QLineEdit::editingFinished, this, [this] {
          if (!session_.SkipChanges()) session_.RecordStep();
        });
        break;
      }
    }
    // The levels boxes are placed by their panel, between its rulers.
    if (c.kind == PanelControlKind::LevelsBox) {
      delete line;
      if (r.label) r.label->hide();
    } else {
      layout->addLayout(line);
    }
  }
}

char PanelSection::DecimalSeparator() {
  const QString point = QLocale().decimalPoint();
  return point.isEmpty() ? '.' : point.at(0).toLatin1();
}

TIEImageEffect& PanelSection::Record() const { return session_.Chain().Items(decl_.slot); }

QString PanelSection::SliderText(const PanelControlDecl& c, int position) const {
  if (c.kind == PanelControlKind::GammaBox || c.kind == PanelControlKind::AngleBox)
    return QString::fromStdString(PanelDecimalText(static_cast<double>(position) / c.scale, DecimalSeparator()));
  return QString::number(position);
}

void PanelSection::SliderChanged(int row, int position) {
  if (session_.SkipChanges()) return;
  const PanelControlDecl& c = decl_.controls[static_cast<size_t>(row)];
  // The edit box is the master: its change handler does the rest.
  Edit(row)->setText(SliderText(c, position));
}

void PanelSection::EditChanged(int row) {
  if (session_.SkipChanges()) return;
  EditSession::SkipGuard guard(session_);
  const PanelControlDecl& c = decl_.controls[static_cast<size_t>(row)];
  const std::string text = Edit(row)->text().toStdString();
  switch (c.kind) {
    case PanelControlKind::GammaBox: {
      const double value = ParsePanelDecimal(text, DecimalSeparator()).value_or(c.fallback);
      Slider(row)->setValue(static_cast<int>(std::trunc(value * c.scale)));
      host_.SyncEffectsChain(decl_.slot);
      SetEffectFieldNumber(Record(), c.field, value);
      break;
    }
    case PanelControlKind::AngleBox: {
      const double value = ParseLenientNumber(text, DecimalSeparator()).value_or(c.fallback);
      Slider(row)->setValue(static_cast<int>(std::nearbyint(value * c.scale)));  // halves to even
      host_.SyncEffectsChain(decl_.slot);
      TIEImageEffect& r = Record();
      SetEffectFieldNumber(r, c.field, value);
      r.Rotate_AndCrop = true;
      r.Rotate_CropAlgorithm = iecaAngledPhoto;
      r.Rotate_Antialias = ierFast;
      break;
    }
    case PanelControlKind::LevelsBox:
    case PanelControlKind::ReadOnlyBox: {
      host_.SyncEffectsChain(decl_.slot);
      const int32_t value = PanelIntegerOr(text, c.fallback);
      SetEffectFieldNumber(Record(), c.field, value);  // levels keep the low eight bits
      AfterEditWrite(row, value);
      break;
    }
    default: {
      const int32_t value = PanelIntegerOr(text, c.fallback);
      if (QSlider* s = Slider(row)) s->setValue(value);  // clamps; the parameter does not
      host_.SyncEffectsChain(decl_.slot);
      if (decl_.slot == kSlotLensDistortion) Record().OtherEffect_Method = kLensMethod;
      SetEffectFieldNumber(Record(), c.field, value);
      AfterEditWrite(row, value);
      break;
    }
  }
  session_.RequestPreviewUpdate(false);
}

void PanelSection::ComboChanged(int row, int index) {
  if (session_.SkipChanges()) return;
  const PanelControlDecl& c = decl_.controls[static_cast<size_t>(row)];
  if (!c.field) {
    DropDownChanged(row, index);
    return;
  }
  EditSession::SkipGuard guard(session_);
  host_.SyncEffectsChain(decl_.slot);
  SetEffectFieldNumber(Record(), c.field, index);
  session_.RequestPreviewUpdate(false);
}

void PanelSection::CheckChanged(int row, bool checked) {
  if (session_.SkipChanges()) return;
  EditSession::SkipGuard guard(session_);
  BeforeCheckWrite(row, checked);
  host_.SyncEffectsChain(decl_.slot);
  SetEffectFieldNumber(Record(), decl_.controls[static_cast<size_t>(row)].field, checked ? 1 : 0);
  session_.RequestPreviewUpdate(false);
}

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
  const char sep = DecimalSeparator();
  for (size_t i = 0; i < decl_.controls.size(); ++i) {
    const PanelControlDecl& c = decl_.controls[i];
    const Row& r = rows_[i];
    switch (c.kind) {
      case PanelControlKind::DropDown:
        if (c.field) r.combo->setCurrentIndex(record ? static_cast<int>(EffectFieldNumber(*record, c.field)) : 0);
        break;
      case PanelControlKind::CheckBox:
        r.check->setChecked(record && EffectFieldNumber(*record, c.field) != 0);
        break;
      case PanelControlKind::GammaBox:
      case PanelControlKind::AngleBox: {
        const double v = record ? EffectFieldNumber(*record, c.field) : c.fallback;
        // The stored angle with the pattern "0.#"; the gamma as its shortest decimal text.
        const std::string shown = c.kind == PanelControlKind::AngleBox ? FormatAngle(v, sep) : PanelDecimalText(v, sep);
        r.edit->setText(record ? QString::fromStdString(shown) : QString::fromStdString(DefaultText(c)));
        r.slider->setValue(static_cast<int>(c.kind == PanelControlKind::GammaBox ? std::trunc(v * c.scale)
                                                                                  : std::nearbyint(v * c.scale)));
        break;
      }
      default: {
        const int v = record ? static_cast<int>(EffectFieldNumber(*record, c.field)) : c.fallback;
        r.edit->setText(record ? QString::number(v) : QString::fromStdString(DefaultText(c)));
        if (r.slider) r.slider->setValue(v);
        AfterEditWrite(static_cast<int>(i), v);
        break;
      }
    }
  }
  FillBody(record);
}

void PanelSection::SetDefaults() {
  // Texts first (each through its change handler, which fires only when the text changes), then
  // drop-downs, then check boxes: sepia's values are reset before its box is cleared.
  for (size_t i = 0; i < decl_.controls.size(); ++i) {
    const PanelControlDecl& c = decl_.controls[i];
    if (rows_[i].edit) rows_[i].edit->setText(QString::fromStdString(DefaultText(c)));
  }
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
      for (int k = 0; k < r.combo->count() && k < static_cast<int>(c.items.size()); ++k)
        r.combo->setItemText(k, KeyText(c.items[static_cast<size_t>(k)], c.packText));
    }
  }
}

}  // namespace vantrel::app
