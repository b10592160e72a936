#pragma once
// One adjustment panel of the right column, built from its declaration (core/effects/
// panel_table.h): a row per declared control (label, slider, edit box; drop-down; check box)
// with the common handlers, and a "Set Defaults" button. Panels with controls of their own
// (levels, replace colour, curve, sepia, and the RAW, rotate and crop panels) derive from it
// and add them through the virtual hooks.
//
// A section reaches only the edit session (chain, guard, schedulers, history) and its host, the
// column, for SyncEffectsChain of its slot; never the main window.
#include <QWidget>
#include <vector>

#include "app/editing/panel_widget_names.h"
#include "core/effects/panel_table.h"
#include "core/info/histogram.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace vantrel {
class TIEImageEffect;
}

namespace vantrel::app {

class EditSession;

// What a section needs from the column that holds it.
class PanelHost {
 public:
  virtual ~PanelHost() = default;
  // A control of `slot` changed: the twelve-slot chain is built when the chain is off, and the
  // Enabled flag of `slot` alone follows its controls. The other slots keep theirs: a stored
  // chain may hold switched-off records with values, and moving Exposure must not switch its
  // curve on.
  virtual void SyncEffectsChain(int slot) = 0;
  // Re-lays out the column later (a panel collapsed, expanded or changed its height).
  virtual void PostRelayout() = 0;
};

class PanelSection : public QWidget {
  Q_OBJECT
 public:
  PanelSection(const PanelDecl& decl, EditSession& session, PanelHost& host, QWidget* parent = nullptr);

  const PanelDecl& Decl() const { return decl_; }
  // The object names of its widgets.
  const PanelWidgetNames& Names() const { return names_; }
  QToolButton* Heading() const { return heading_; }
  QWidget* Body() const { return body_; }
  bool Collapsed() const { return collapsed_; }
  void SetCollapsed(bool collapsed);
  QPushButton* DefaultsButton() const { return defaults_; }

  // The controls of declared row `i` (null where the row has none).
  QLineEdit* Edit(int i) const { return rows_.at(static_cast<size_t>(i)).edit; }
  QSlider* Slider(int i) const { return rows_.at(static_cast<size_t>(i)).slider; }
  QComboBox* Combo(int i) const { return rows_.at(static_cast<size_t>(i)).combo; }
  QCheckBox* Check(int i) const { return rows_.at(static_cast<size_t>(i)).check; }
  QLabel* Label(int i) const { return rows_.at(static_cast<size_t>(i)).label; }

  // The slot's Enabled rule from the declared controls (texts compared as strings).
  virtual bool SlotEnabled() const;
  // Sets every control from `record`, or to its default when `record` is null; no control
  // reports the change.
  virtual void Fill(const TIEImageEffect* record);
  // The "Set Defaults" button: every edit text to its default (through its change handler),
  // every drop-down to its first entry, every check box cleared; one step of the history.
  virtual void SetDefaults();
  virtual void TranslateTexts();
  // The photo changed: histograms are drawn anew from the counts of its unedited pixels.
  virtual void PhotoLoaded(const HistogramCounts& /*photoCounts*/) {}

 protected:
  // Hooks of the derived panels.
  // An integer box of row `i` wrote `value` (levels: move the ruler grip, without a change of its
  // own), also when the panel is filled.
  virtual void AfterEditWrite(int /*row*/, int32_t /*value*/) {}
  // A drop-down without a declared field changed (while the guard is clear).
  virtual void DropDownChanged(int /*row*/, int /*index*/) {}
  // A check box changed, before the chain is synced (sepia: enable its rows).
  virtual void BeforeCheckWrite(int /*row*/, bool /*checked*/) {}
  virtual void FillBody(const TIEImageEffect* /*record*/) {}
  virtual void SetDefaultsBody() {}
  // Rows of the derived panel go here, below the declared rows and above "Set Defaults".
  QVBoxLayout* ExtraLayout() const { return extra_; }

  EditSession& Session() const { return session_; }
  PanelHost& Host() const { return host_; }
  // The record of this panel's slot (the chain is the standard one; the caller synced).
  TIEImageEffect& Record() const;
  // The locale's decimal separator.
  static char DecimalSeparator();

  const PanelControlDecl& Control(int row) const;
  // The box's text for a value of row `row`.
  QString ValueText(int row, double value) const;

  // The common handlers (public to the rows through lambdas). A slider's move and a typed text
  // each give the row's value; Commit syncs the slot, writes the value into the record and
  // schedules the preview.
  void SliderChanged(int row, int position);
  void EditChanged(int row);
  void Commit(int row, double value);
  void ComboChanged(int row, int index);
  void CheckChanged(int row, bool checked);

 private:
  struct Row {
    QLabel* label = nullptr;
    QSlider* slider = nullptr;
    QLineEdit* edit = nullptr;
    QComboBox* combo = nullptr;
    QCheckBox* check = nullptr;
  };
  void BuildRows(QVBoxLayout* layout);

  const PanelDecl& decl_;
  const PanelWidgetNames& names_;
  EditSession& session_;
  PanelHost& host_;
  QToolButton* heading_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* extra_ = nullptr;
  QPushButton* defaults_ = nullptr;
  std::vector<Row> rows_;
  bool collapsed_ = true;
};

}  // namespace vantrel::app
