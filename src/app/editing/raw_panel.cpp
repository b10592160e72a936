/*
 * Builds the RAW options grid below the section's declared rows, one line per entry of
 * RawPanelControls(), and keeps the widgets and the session's RAW options in step. ShowRAWParams
 * copies the options into the widgets with the skip guard set, so every handler returns at once.
 * User changes go the other way: through Changed for drop-downs and check boxes, and through
 * SliderMoved and NumberTyped for numbers. Each of them marks the options changed and requests a
 * RAW reload. UpdateEnabledStates greys out the controls the chosen engine does not use.
 */
#include "app/editing/raw_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "app/editing/edit_session.h"
#include "app/editing/panel_widget_names.h"
#include "app/i18n/translated_message.h"
#include "core/io/image_io.h"

namespace vantrel::app {

RawPanel::RawPanel(const PanelDecl& decl, EditSession& session, PanelHost& host, QWidget* parent)
    : PanelSection(decl, session, host, parent) {
  auto* grid = new QGridLayout;
  grid->setContentsMargins(0, 0, 0, 0);
  int line = 0;
  // A check box spans all three grid columns. The other kinds put a label in column 0; a number
  // adds a slider in column 1 and its box in column 2, and any other kind puts a drop-down over
  // columns 1 and 2. WidgetNamesOf throws when the name table does not fit this control.
  for (const RawControlDecl& d : RawPanelControls()) {
    Row row{&d};
    const RawWidgetNames& names = WidgetNamesOf(d);
    if (d.kind == RawControlKind::Check) {
      auto* check = new QCheckBox(this);
      check->setObjectName(QString::fromLatin1(names.control));
      grid->addWidget(check, line++, 0, 1, 3);
      row.control = check;
    } else {
      row.label = new QLabel(this);
      if (names.label) row.label->setObjectName(QString::fromLatin1(names.label));
      grid->addWidget(row.label, line, 0);
      if (d.kind == RawControlKind::Number) {
        row.slider = new QSlider(Qt::Horizontal, this);
        row.slider->setObjectName(QString::fromLatin1(names.slider));
        row.slider->setRange(d.rule->sliderMin, d.rule->sliderMax);
        row.slider->setPageStep(10);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(names.control));
        edit->setFixedWidth(48);
        grid->addWidget(row.slider, line, 1);
        grid->addWidget(edit, line++, 2);
        row.control = edit;
      } else {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString::fromLatin1(names.control));
        for (const char* item : d.items) combo->addItem(QString::fromLatin1(item));  // not translated
        grid->addWidget(combo, line++, 1, 1, 2);
        row.control = combo;
      }
    }
    rows_.push_back(row);
  }
  ExtraLayout()->addLayout(grid);
  // Rows are connected only after all of them are stored, and each lambda holds its own copy of
  // the Row, so growth of rows_ cannot invalidate what a handler uses.
  for (const Row& row : rows_) {
    if (auto* check = qobject_cast<QCheckBox*>(row.control)) {
      connect(check, &QCheckBox::toggled, this, [this, row] { Changed(row); });
    } else if (auto* combo = qobject_cast<QComboBox*>(row.control)) {
      connect(combo, &QComboBox::currentIndexChanged, this, [this, row] { Changed(row); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(row.control)) {
      connect(row.slider, &QSlider::valueChanged, this, [this, row](int p) { SliderMoved(row, p); });
      // A typed value takes effect when the box is left or ENTER is pressed, so that the box
      // is not rewritten under the user's fingers while the number is still being typed.
      connect(edit, &QLineEdit::editingFinished, this, [this, row] { NumberTyped(row); });
    }
  }
  TranslateTexts();
}

// Linear search by object name; returns nullptr when no control has that name.
QWidget* RawPanel::Control(const char* name) const {
  for (const Row& r : rows_)
    if (qstrcmp(WidgetNamesOf(*r.decl).control, name) == 0) return r.control;
  return nullptr;
}

void RawPanel::TranslateTexts() {
  PanelSection::TranslateTexts();
  for (const Row& r : rows_) {
    if (r.label) r.label->setText(Tr(r.decl->label));
    if (auto* check = qobject_cast<QCheckBox*>(r.control)) check->setText(Tr(r.decl->label));
  }
}

void RawPanel::ShowRAWParams() {
  EditSession::SkipGuard guard(Session());
  const TIOParams& p = Session().IOParams();
  const char sep = DecimalSeparator();
  for (const Row& r : rows_) {
    const RawControlDecl& d = *r.decl;
    switch (d.kind) {
      case RawControlKind::Engine:
        // The engine box shows the resolved engine and the size box always shows the full-size
        // item; neither is read from the options.
        static_cast<QComboBox*>(r.control)->setCurrentIndex(ItemOfEngine(ResolvedCameraRawEngine()));
        break;
      case RawControlKind::Size:
        static_cast<QComboBox*>(r.control)->setCurrentIndex(kRawSizeFullItem);
        break;
      case RawControlKind::Check:
        static_cast<QCheckBox*>(r.control)->setChecked(p.*d.flag);
        break;
      case RawControlKind::Choice:
        static_cast<QComboBox*>(r.control)->setCurrentIndex(d.get(p));
        break;
      case RawControlKind::Number:
        r.slider->setValue(d.rule->PositionOfValue(p.*d.number));
        static_cast<QLineEdit*>(r.control)->setText(QString::fromStdString(FormatTwoDecimals(p.*d.number, sep)));
        break;
    }
  }
  // false leaves the Auto Brightness box's enabled state as it is.
  UpdateEnabledStates(false);
}

void RawPanel::UpdateEnabledStates(bool engineBox) {
  const RawEngine chosen = CameraRawEngine();
  for (const Row& r : rows_) {
    const RawControlDecl& d = *r.decl;
    // Auto Brightness is set from RawAutoBrightnessEnabled, and only when the engine box changed.
    if (d.flag == &TIOParams::RAW_AutoBright) {
      if (engineBox) r.control->setEnabled(RawAutoBrightnessEnabled(chosen));
      continue;
    }
    // A number's slider and label follow the rule; its box stays as the panel has it.
    const bool on = RawControlEnabledForEngine(d, chosen);
    (d.kind == RawControlKind::Number ? r.slider : r.control)->setEnabled(on);
    if (r.label && WidgetNamesOf(d).label) r.label->setEnabled(on);
  }
}

// Connected only to check boxes and drop-downs, so the Number case never stores anything here;
// number rows go through SliderMoved.
void RawPanel::Changed(const Row& row) {
  if (Session().SkipChanges()) return;
  const RawControlDecl& d = *row.decl;
  TIOParams& p = Session().IOParams();
  Session().SetRAWSettingsChanged(true);
  switch (d.kind) {
    case RawControlKind::Engine:
      // A new engine also recomputes the enabled states, this time including Auto Brightness.
      SetCameraRawEngine(EngineOfItem(static_cast<QComboBox*>(row.control)->currentIndex()));
      UpdateEnabledStates(true);
      break;
    case RawControlKind::Size:
      ApplySizeItem(static_cast<QComboBox*>(row.control)->currentIndex(), p);
      break;
    case RawControlKind::Check:
      p.*d.flag = static_cast<QCheckBox*>(row.control)->isChecked();
      break;
    case RawControlKind::Choice:
      d.set(p, static_cast<QComboBox*>(row.control)->currentIndex());
      break;
    case RawControlKind::Number:
      break;
  }
  Session().RequestRAWReload(false);
}

void RawPanel::SliderMoved(const Row& row, int position) {
  if (Session().SkipChanges()) return;
  const RawControlDecl& d = *row.decl;
  Session().SetRAWSettingsChanged(true);
  // The control's rule maps the position to the option value. The box is rewritten with its
  // signals blocked, so its editingFinished does not run NumberTyped in turn.
  const double value = d.rule->ValueOfPosition(position);
  Session().IOParams().*d.number = value;
  {
    const QSignalBlocker quiet(row.control);
    static_cast<QLineEdit*>(row.control)->setText(QString::fromStdString(FormatTwoDecimals(value, DecimalSeparator())));
  }
  Session().RequestRAWReload(false);
}

void RawPanel::NumberTyped(const Row& row) {
  if (Session().SkipChanges()) return;
  const auto* edit = static_cast<QLineEdit*>(row.control);
  // When the typed text maps to a different position, moving the slider lets SliderMoved store the
  // value and reformat the box. When the text maps to the current position but reads differently
  // from the formatted value, SliderMoved is called directly to rewrite the box. When it already
  // reads that way, nothing happens and no reload is requested.
  const int position = row.decl->rule->PositionFromTyped(edit->text().toStdString(), DecimalSeparator());
  if (row.slider->value() != position) {
    row.slider->setValue(position);  // its handler sets the option and rewrites the box
  } else if (edit->text() != QString::fromStdString(FormatTwoDecimals(row.decl->rule->ValueOfPosition(position), DecimalSeparator()))) {
    SliderMoved(row, position);  // the slider did not move: the box still shows what it stands for
  }
}

// The options are reset under the guard, and ShowRAWParams then refills the widgets under a guard
// of its own. Only after that are the options marked changed again and a reload requested, so no
// handler runs during the reset.
void RawPanel::SetDefaults() {
  {
    EditSession::SkipGuard guard(Session());
    Session().SetRAWSettingsChanged(true);
    Session().ResetRAWParams();
  }
  ShowRAWParams();
  Session().SetRAWSettingsChanged(true);
  Session().RequestRAWReload(false);
}

}  // namespace vantrel::app
