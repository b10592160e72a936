#pragma once
// "Select Output Folder and Format": the modal dialog in which the user chooses, before an
// export of the marked photos, the destination folder, the output format with its options, an
// optional new size and what happens when a file of the same name exists. It is created once at
// start and reused; it only collects choices, the export reads them after it closes.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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

  // ---- Inputs set by the caller before showing ----------------------------------------------
  void SelectFolder(const QString& path);
  void SetReferenceSize(int width, int height);  // ActualBitmapWidth / ActualBitmapHeight
  // The photo the format-options page previews (JPEG quality); may be null.
  void SetPreviewSource(const TIEBitmap* bitmap) { previewSource_ = bitmap; }
  TIOParams& Params() { return params_; }  // ImagePackIO1's parameter set

  // ---- Outputs (and controls the caller prepares) ------------------------------------------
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

  // Controls, by their names (the caller and the tests reach them).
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

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormKeyDown(QKeyEvent* event, bool& handled);
  void LinkedBoxChange(QLineEdit* typed, QLineEdit* other, int typedReference, int otherReference);

  QFileSystemModel* folderModel_ = nullptr;
  TIOParams params_;
  const TIEBitmap* previewSource_ = nullptr;
  bool SkipChanges_ = false;
  int ActualBitmapWidth_ = 0;
  int ActualBitmapHeight_ = 0;
  int tag_ = 0;
};

}  // namespace vantrel::app
