#pragma once
// "Select Output Folder and Format": the modal dialog in which the user chooses, before an
// export of the marked photos, the destination folder, the output format with its options, an
// optional new size and what happens when a file of the same name exists. It is created once at
// start and reused; it starts from an ExportDialogStart and gives back an ExportChoice, a plain
// value. Its controls are its own.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "app/export/export_choice.h"
#include "core/image/bitmap.h"
#include "core/params/io_params.h"

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeView;

namespace vantrel::app {

class TFormFolderAndFormatSelection : public QDialog {
  Q_OBJECT
 public:
  explicit TFormFolderAndFormatSelection(QWidget* parent = nullptr);

  // The format entries of the dialog, one per format the export offers (ExportFormats()).
  static const QStringList& FormatEntries();
  // The text after the entry's first "*" up to the following ")", lower-cased; empty without.
  static QString ExtractFormatExtension(const QString& entry);

  // Prepares the dialog from `start`, shows it modally and gives the choice; nullopt when the
  // user cancelled.
  std::optional<ExportChoice> Choose(const ExportDialogStart& start);
  // The two halves of Choose, for a caller that shows the dialog itself.
  void Prepare(const ExportDialogStart& start);
  std::optional<ExportChoice> Result() const { return result_; }  // set by OK, cleared on show

  // ---- Inputs ---------------------------------------------------------------------------------
  void SelectFolder(const QString& path);
  void SetReferenceSize(int width, int height);  // ActualBitmapWidth / ActualBitmapHeight
  // The photo the format-options page previews (JPEG quality); may be null.
  void SetPreviewSource(const TIEBitmap* bitmap) { previewSource_ = bitmap; }
  TIOParams& Params() { return params_; }  // ImagePackIO1's parameter set

  // ---- Outputs ------------------------------------------------------------------------------
  int Tag() const { return tag_; }  // 1 after OK
  QString TreeFolder() const;       // the folder selected in the tree, empty when none
  QString DestinationText() const;  // Edit1
  QString SelectedExtension() const;
  bool KeepBoth() const;

  // Asks for a folder name (caption, prompt, default); nullopt when cancelled. Tests replace it.
  std::function<std::optional<QString>(const QString&, const QString&, const QString&)> inputBox;
  // Opens the format-options page for the chosen extension; tests replace it. Default: the
  // dialog built from the format-options table.
  std::function<void(const QString& extension)> openParameters;

  // ---- Handlers (named after the controls) --------------------------------------------------
  void FormCreate();
  void FormShow();
  void IEFolderTree1FolderChange();
  void UpdateOkButton();
  void cmbImageFormatsChange();
  void btParametersClick();
  void chSizeDontChangeClick();
  void cmbSizeTypeCloseUp();
  void EdWidthChange();
  void EdHeightChange();
  void btnLinkClick();
  void btNewFolderClick();
  void btRenameFolderClick();
  void Button2Click();  // OK
  void Button3Click();  // Cancel

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormKeyDown(QKeyEvent* event, bool& handled);
  void LinkedBoxChange(QLineEdit* typed, QLineEdit* other, int typedReference, int otherReference);
  ExportChoice CurrentChoice() const;

  // The controls, named as their object names (tests find them by those).
  QLineEdit* Edit1 = nullptr;
  QTreeView* IEFolderTree1 = nullptr;
  QComboBox* cmbImageFormats = nullptr;
  QPushButton* btParameters = nullptr;
  QCheckBox* chSizeDontChange = nullptr;
  QLineEdit* EdWidth = nullptr;
  QLineEdit* EdHeight = nullptr;
  QToolButton* btnLink = nullptr;
  QComboBox* cmbSizeType = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QPushButton* btNewFolder = nullptr;
  QPushButton* btRenameFolder = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QLabel* lblDestination = nullptr;
  QLabel* lblFormat = nullptr;
  QLabel* lblSize = nullptr;
  QLabel* lblWidth = nullptr;
  QLabel* lblHeight = nullptr;

  QFileSystemModel* folderModel_ = nullptr;
  std::optional<ExportChoice> result_;
  TIOParams params_;
  const TIEBitmap* previewSource_ = nullptr;
  bool SkipChanges_ = false;
  int ActualBitmapWidth_ = 0;
  int ActualBitmapHeight_ = 0;
  int tag_ = 0;
};

}  // namespace vantrel::app
