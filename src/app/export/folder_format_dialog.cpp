/*
 * A modal dialog that shows a directory-only tree of the file system beside controls for format,
 * size and name collisions, sends each control's signal to a handler named after it, and turns
 * their state into an ExportChoice when OK is pressed. Choose runs Prepare (folder, reference
 * size, reset size boxes, preview, parameters) and then exec. During exec, showEvent centres the
 * dialog and calls FormShow, which sets the texts and clears the result. OK stores CurrentChoice
 * in result_ before accepting, so Result stays nullopt after Cancel or the close box.
 * UpdateOkButton runs after every folder or size change, and an event filter turns Enter in any
 * control into OK.
 */
#include "app/export/folder_format_dialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <stdexcept>

#include "app/export/format_options_dialog.h"
#include "app/i18n/translated_message.h"
#include "core/io/format_options.h"
#include "core/io/image_io.h"
#include "core/util/path.h"
#include "core/util/rounding.h"

namespace vantrel::app {
namespace {

// A drop-down that tells when its list closes, whether or not the choice changed.
class CloseUpComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  // Called only after a list that was actually open has closed, even when the same entry is picked
  // again; the size-unit box uses it to reset the boxes.
  std::function<void()> onCloseUp;
  void hidePopup() override {
    // Qt also calls this when the box itself is hidden (the dialog closing); only a list that
    // was open closes up.
    const bool wasOpen = view() && view()->isVisible();
    QComboBox::hidePopup();
    if (wasOpen && onCloseUp) onCloseUp();
  }
};

// The empty check matters because TreeFolder gives an empty string when nothing is selected.
bool IsDirectory(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// A whole number as the dialog reads its boxes; nullopt for anything else.
std::optional<int> ParseBoxInt(const QString& text) {
  // Surrounding blanks are allowed, so " 12 " gives 12, while "12px" or "" give nullopt; "-5"
  // parses, so callers must check for positive values themselves.
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? std::optional<int>(v) : std::nullopt;
}

}  // namespace

const QStringList& TFormFolderAndFormatSelection::FormatEntries() {
  // Built once on first use, in the order of ExportFormats(); FormCreate selects entry 0, so the
  // first format there is the default.
  static const QStringList kEntries = [] {
    QStringList entries;
    for (const ImageCodec* codec : ExportFormats()) entries << QString::fromUtf8(codec->exportEntry);
    return entries;
  }();
  return kEntries;
}

QString TFormFolderAndFormatSelection::ExtractFormatExtension(const QString& entry) {
  return QString::fromStdString(ExportEntryExtension(entry.toStdString()));
}

TFormFolderAndFormatSelection::TFormFolderAndFormatSelection(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormFolderAndFormatSelection"));
  setModal(true);

  folderModel_ = new QFileSystemModel(this);
  // Only directories and drives are listed, without "." and ".."; the empty root path makes the
  // model start at the file system's top level.
  folderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  folderModel_->setRootPath(QString());
  IEFolderTree1 = new QTreeView;
  IEFolderTree1->setObjectName(QStringLiteral("IEFolderTree1"));
  IEFolderTree1->setModel(folderModel_);
  // Only column 0, the name, stays visible; the size, type and date columns are hidden.
  for (int c = 1; c < folderModel_->columnCount(); ++c) IEFolderTree1->hideColumn(c);
  IEFolderTree1->header()->hide();
  IEFolderTree1->setMinimumWidth(260);

  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
  };
  // The lambda returns QWidget*, so each result is cast back to the type that was just created.
  lblDestination = static_cast<QLabel*>(named(new QLabel, "lblDestination"));
  Edit1 = static_cast<QLineEdit*>(named(new QLineEdit, "Edit1"));
  Edit1->setReadOnly(true);
  lblFormat = static_cast<QLabel*>(named(new QLabel, "lblFormat"));
  cmbImageFormats = static_cast<QComboBox*>(named(new QComboBox, "cmbImageFormats"));
  btParameters = static_cast<QPushButton*>(named(new QPushButton, "btParameters"));
  lblSize = static_cast<QLabel*>(named(new QLabel, "lblSize"));
  chSizeDontChange = static_cast<QCheckBox*>(named(new QCheckBox, "chSizeDontChange"));
  lblWidth = static_cast<QLabel*>(named(new QLabel, "lblWidth"));
  EdWidth = static_cast<QLineEdit*>(named(new QLineEdit, "EdWidth"));
  lblHeight = static_cast<QLabel*>(named(new QLabel, "lblHeight"));
  EdHeight = static_cast<QLineEdit*>(named(new QLineEdit, "EdHeight"));
  btnLink = static_cast<QToolButton*>(named(new QToolButton, "btnLink"));
  btnLink->setCheckable(true);
  btnLink->setText(QStringLiteral("\u26D3"));  // a chain link
  // Kept under its own type so that onCloseUp can be set once the handlers are connected.
  auto* sizeType = new CloseUpComboBox;
  cmbSizeType = static_cast<QComboBox*>(named(sizeType, "cmbSizeType"));
  cmbSizeType->addItems({QStringLiteral("px"), QStringLiteral("%")});
  CheckBox1 = static_cast<QCheckBox*>(named(new QCheckBox, "CheckBox1"));
  btNewFolder = static_cast<QPushButton*>(named(new QPushButton, "btNewFolder"));
  btRenameFolder = static_cast<QPushButton*>(named(new QPushButton, "btRenameFolder"));
  Button2 = static_cast<QPushButton*>(named(new QPushButton, "Button2"));
  Button3 = static_cast<QPushButton*>(named(new QPushButton, "Button3"));
  // Enter is the form's own (FormKeyDown), never a focused button's.
  for (QPushButton* b : {btParameters, btNewFolder, btRenameFolder, Button2, Button3}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }

  auto* right = new QVBoxLayout;
  right->addWidget(lblDestination);
  right->addWidget(Edit1);
  right->addWidget(lblFormat);
  auto* formatRow = new QHBoxLayout;
  formatRow->addWidget(cmbImageFormats, 1);
  formatRow->addWidget(btParameters);
  right->addLayout(formatRow);
  right->addWidget(lblSize);
  right->addWidget(chSizeDontChange);
  auto* sizeGrid = new QGridLayout;
  sizeGrid->addWidget(lblWidth, 0, 0);
  sizeGrid->addWidget(EdWidth, 0, 1);
  // The link button and the unit box each span both the width and the height rows.
  sizeGrid->addWidget(btnLink, 0, 2, 2, 1);
  sizeGrid->addWidget(cmbSizeType, 0, 3, 2, 1);
  sizeGrid->addWidget(lblHeight, 1, 0);
  sizeGrid->addWidget(EdHeight, 1, 1);
  right->addLayout(sizeGrid);
  right->addWidget(CheckBox1);
  right->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addWidget(IEFolderTree1, 1);
  top->addLayout(right, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(btNewFolder);
  bottom->addWidget(btRenameFolder);
  bottom->addStretch(1);
  bottom->addWidget(Button2);
  bottom->addWidget(Button3);
  auto* root = new QVBoxLayout(this);
  root->addLayout(top, 1);
  root->addLayout(bottom);
  resize(760, 480);

  // currentChanged also fires for keyboard moves and for SelectFolder, not just for clicks, so
  // Edit1 and the buttons follow every change of selection.
  connect(IEFolderTree1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { IEFolderTree1FolderChange(); });
  connect(cmbImageFormats, &QComboBox::currentIndexChanged, this, [this] { cmbImageFormatsChange(); });
  connect(btParameters, &QPushButton::clicked, this, [this] { btParametersClick(); });
  connect(chSizeDontChange, &QCheckBox::clicked, this, [this] { chSizeDontChangeClick(); });
  // This reacts to the list closing rather than to an index change, so choosing the same unit
  // again still resets the boxes.
  sizeType->onCloseUp = [this] { cmbSizeTypeCloseUp(); };
  connect(EdWidth, &QLineEdit::textChanged, this, [this] { EdWidthChange(); });
  connect(EdHeight, &QLineEdit::textChanged, this, [this] { EdHeightChange(); });
  connect(btnLink, &QToolButton::clicked, this, [this] { btnLinkClick(); });
  connect(btNewFolder, &QPushButton::clicked, this, [this] { btNewFolderClick(); });
  connect(btRenameFolder, &QPushButton::clicked, this, [this] { btRenameFolderClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  // The window previews key presses: every control's keys pass through FormKeyDown first.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  // The dialog itself is filtered too, so Enter is caught even when no child control has focus.
  installEventFilter(this);

  // The default asker; a cancelled QInputDialog gives nullopt, and an accepted empty text reaches
  // the callers, which reject it.
  inputBox = [this](const QString& caption, const QString& prompt, const QString& def) -> std::optional<QString> {
    bool ok = false;
    const QString text = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, def, &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
  };
  // FormatOptionsDialog gets params_ by reference, so its OK changes the parameters that
  // CurrentChoice later copies into the choice.
  openParameters = [this](const QString& extension) {
    FormatOptionsDialog options(this, extension, params_, previewSource_);
    options.exec();
  };
  FormCreate();
}

void TFormFolderAndFormatSelection::FormCreate() {
  // The list is cleared before it is filled, so calling FormCreate again does not add the entries
  // twice.
  SkipChanges_ = false;
  cmbImageFormats->clear();
  cmbImageFormats->addItems(FormatEntries());
  cmbImageFormats->setCurrentIndex(0);
}

void TFormFolderAndFormatSelection::Prepare(const ExportDialogStart& start) {
  // A missing or empty start folder leaves the tree on its previous selection.
  if (!start.folder.isEmpty() && QFileInfo(start.folder).isDir()) SelectFolder(start.folder);
  // Each run starts with "No Change" checked. The boxes hold the reference size even while they
  // are disabled. The textChanged these lines trigger does no linking, because LinkedBoxChange
  // returns while the dialog is hidden.
  chSizeDontChange->setChecked(true);
  SetReferenceSize(start.referenceWidth, start.referenceHeight);
  EdWidth->setText(QString::number(start.referenceWidth));
  EdHeight->setText(QString::number(start.referenceHeight));
  cmbSizeType->setCurrentIndex(0);
  chSizeDontChangeClick();
  // The link starts released on each run.
  btnLink->setChecked(false);
  SetPreviewSource(start.preview);
  // Without parameters in `start`, the previous run's parameters are kept.
  if (start.params) params_ = *start.params;
  result_.reset();
}

std::optional<ExportChoice> TFormFolderAndFormatSelection::Choose(const ExportDialogStart& start) {
  Prepare(start);
  exec();
  // Cleared after exec so that the dialog keeps no pointer to the caller's bitmap past this call.
  SetPreviewSource(nullptr);
  return Result();
}

ExportChoice TFormFolderAndFormatSelection::CurrentChoice() const {
  ExportChoice choice;
  const QString tree = TreeFolder();
  // The tree's folder wins when it exists; otherwise the text of the read-only Edit1, which
  // FolderChange fills from the tree, is used.
  choice.folder = QFileInfo(tree).isDir() ? tree : DestinationText();
  choice.extension = SelectedExtension();
  choice.params = params_;
  if (!chSizeDontChange->isChecked()) {
    const bool percent = cmbSizeType->currentIndex() == 1;
    // toInt gives 0 for non-numbers, but OK is enabled only for two positive numbers. For example,
    // "%" with 50 and 50 gives Percent, 50, 50.
    choice.size = {percent ? ExportSizeMode::Percent : ExportSizeMode::Pixels, EdWidth->text().trimmed().toInt(),
                   EdHeight->text().trimmed().toInt()};
  }
  choice.keepBoth = KeepBoth();
  return choice;
}

void TFormFolderAndFormatSelection::FormShow() {
  // Reset on every show, so a Result from an earlier run never survives; the texts are translated
  // again each time.
  tag_ = 0;
  result_.reset();
  setWindowTitle(Tr("Select Output Folder and Format"));
  lblDestination->setText(Tr("Destination") + QStringLiteral(":"));
  lblFormat->setText(Tr("Format:"));
  btParameters->setText(Tr("Parameters") + QStringLiteral("..."));
  lblSize->setText(Tr("Size:"));
  chSizeDontChange->setText(Tr("No Change"));
  lblWidth->setText(Tr("Width:"));
  lblHeight->setText(Tr("Height:"));
  CheckBox1->setText(Tr("If a file with the same name exists, keep both files"));
  btNewFolder->setText(Tr("New Folder"));
  btRenameFolder->setText(Tr("Rename"));
  Button2->setText(Tr("OK"));
  Button3->setText(Tr("Cancel"));
  // Re-evaluated here so that the Parameters button matches the current format's options page.
  cmbImageFormatsChange();
  UpdateOkButton();
}

void TFormFolderAndFormatSelection::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centred on the main window.
  if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
  FormShow();
}

void TFormFolderAndFormatSelection::closeEvent(QCloseEvent* event) {
  // The close box ends with Tag 0 unless OK set it.
  QDialog::closeEvent(event);
}

QString TFormFolderAndFormatSelection::TreeFolder() const {
  const QModelIndex current = IEFolderTree1->currentIndex();
  // An invalid current index means nothing is selected.
  return current.isValid() ? folderModel_->filePath(current) : QString();
}

QString TFormFolderAndFormatSelection::DestinationText() const { return Edit1->text(); }

QString TFormFolderAndFormatSelection::SelectedExtension() const {
  return cmbImageFormats->currentIndex() < 0 ? QString() : ExtractFormatExtension(cmbImageFormats->currentText());
}

bool TFormFolderAndFormatSelection::KeepBoth() const { return CheckBox1->isChecked(); }

void TFormFolderAndFormatSelection::SelectFolder(const QString& path) {
  // cleanPath normalises separators and trailing slashes before the lookup; a path the model gives
  // no valid index for changes nothing.
  const QModelIndex index = folderModel_->index(QDir::cleanPath(path));
  if (!index.isValid()) return;
  IEFolderTree1->setCurrentIndex(index);
  IEFolderTree1->scrollTo(index);
  // Called directly because currentChanged does not fire when the index is already current.
  IEFolderTree1FolderChange();
}

void TFormFolderAndFormatSelection::SetReferenceSize(int width, int height) {
  ActualBitmapWidth_ = width;
  ActualBitmapHeight_ = height;
}

void TFormFolderAndFormatSelection::IEFolderTree1FolderChange() {
  Edit1->setText(TreeFolder());
  UpdateOkButton();
}

void TFormFolderAndFormatSelection::UpdateOkButton() {
  // New Folder and Rename work on the selected folder, so they need one that exists.
  const bool exists = IsDirectory(TreeFolder());
  btNewFolder->setEnabled(exists);
  btRenameFolder->setEnabled(exists);
  // OK starts disabled. It stays disabled without an existing folder. While the dialog is hidden
  // or "No Change" is checked, the folder alone is enough.
  Button2->setEnabled(false);
  if (!exists) return;
  if (!isVisible() || chSizeDontChange->isChecked()) {
    Button2->setEnabled(true);
    return;
  }
  const auto w = ParseBoxInt(EdWidth->text());
  const auto h = ParseBoxInt(EdHeight->text());
  // Both boxes must parse and be above zero, so "0", "" or "abc" in either box disables OK.
  Button2->setEnabled(w && h && *w > 0 && *h > 0);
}

void TFormFolderAndFormatSelection::cmbImageFormatsChange() {
  if (cmbImageFormats->currentIndex() < 0) return;
  // Parameters is enabled only when the chosen extension has an options page.
  btParameters->setEnabled(FormatOptionsPageFor(SelectedExtension().toStdString()) != nullptr);
}

void TFormFolderAndFormatSelection::btParametersClick() {
  const QString extension = SelectedExtension();
  // The enabled check also stops a direct call for a format without a page.
  if (!btParameters->isEnabled() || extension.isEmpty()) return;
  if (openParameters) openParameters(extension);
}

void TFormFolderAndFormatSelection::chSizeDontChangeClick() {
  // The width/height controls are enabled exactly when "No Change" is off.
  const bool on = !chSizeDontChange->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{lblWidth, lblHeight, EdWidth, EdHeight, btnLink, cmbSizeType})
    w->setEnabled(on);
  UpdateOkButton();
}

void TFormFolderAndFormatSelection::cmbSizeTypeCloseUp() {
  // Index 0 is px: the boxes get the reference size. The % unit gets 100 and 100. With the link
  // down, the resulting textChanged makes the height follow the width: in px mode that gives back
  // the reference height, and in % it copies 100.
  if (cmbSizeType->currentIndex() == 0) {
    EdWidth->setText(QString::number(ActualBitmapWidth_));
    EdHeight->setText(QString::number(ActualBitmapHeight_));
  } else {
    EdWidth->setText(QStringLiteral("100"));
    EdHeight->setText(QStringLiteral("100"));
  }
}

void TFormFolderAndFormatSelection::EdWidthChange() {
  // The arguments are swapped between the two handlers, so the typed box's own reference always
  // comes first.
  LinkedBoxChange(EdWidth, EdHeight, ActualBitmapWidth_, ActualBitmapHeight_);
}

void TFormFolderAndFormatSelection::EdHeightChange() {
  LinkedBoxChange(EdHeight, EdWidth, ActualBitmapHeight_, ActualBitmapWidth_);
}

// One box was typed into: with the link down the other follows, copying per cent values and
// scaling pixel values by the reference size (halves to even).
void TFormFolderAndFormatSelection::LinkedBoxChange(QLineEdit* typed, QLineEdit* other, int typedReference,
                                                    int otherReference) {
  // SkipChanges_ stops the other box's textChanged, caused by the setText below, from changing the
  // typed box in turn. The visibility check keeps Prepare's filling of the boxes from linking
  // them.
  if (SkipChanges_ || !isVisible()) return;
  if (btnLink->isChecked()) {
    if (const auto v = ParseBoxInt(typed->text())) {
      SkipChanges_ = true;
      if (cmbSizeType->currentIndex() == 1) {
        other->setText(typed->text());
      } else if (typedReference != 0) {
        // For example, with a reference of 6000×4000 and 1500 typed as the width, the height
        // becomes Round(4000 × 1500/6000) = 1000.
        other->setText(QString::number(Round(otherReference * (static_cast<double>(*v) / typedReference))));
      }
    }
  }
  // The echoed call returned early without updating OK, so the button is updated once here, after
  // both boxes are set.
  SkipChanges_ = false;
  UpdateOkButton();
}

void TFormFolderAndFormatSelection::btnLinkClick() {
  // Pressing the link down makes the height follow the current width at once; releasing it changes
  // nothing.
  if (btnLink->isChecked()) EdWidthChange();
}

void TFormFolderAndFormatSelection::btNewFolderClick() {
  const QString folder = TreeFolder();
  // The new folder is created inside the folder selected in the tree.
  const auto name = inputBox(Tr("New Folder"), Tr("New folder name:"), QString());
  if (!name || name->isEmpty()) return;
  try {
    const QString path = QString::fromStdString(JoinPath(folder.toStdString(), name->toStdString()));
    // An existing folder of that name gets a warning, and the dialog stays open with the selection
    // unchanged.
    if (QFileInfo::exists(path) && QFileInfo(path).isDir()) {
      TranslatedMessageDlg(this, Tr("Folder with the same name already exists. Please enter another name."),
                           MsgType::Warning, QMessageBox::Ok);
      return;
    }
    // A failure that raises no error shows nothing.
    if (!QDir().mkdir(path)) return;
    // Selecting the new folder also updates Edit1 and the buttons through
    // IEFolderTree1FolderChange.
    SelectFolder(path);
  } catch (const std::exception& e) {
    // Exceptions thrown here, such as those from JoinPath, are shown as a translated error instead
    // of leaving the dialog.
    TranslatedMessageDlg(this, Tr(QString::fromStdString(e.what())), MsgType::Error, QMessageBox::Ok);
  }
}

void TFormFolderAndFormatSelection::btRenameFolderClick() {
  const QString folder = TreeFolder();
  if (!IsDirectory(folder)) return;
  // The prompt offers the current name; an empty or unchanged answer does nothing.
  const QString current = QFileInfo(folder).fileName();
  const auto name = inputBox(Tr("Rename"), Tr("New folder name:"), current);
  if (!name || name->isEmpty() || *name == current) return;
  try {
    const QString parent = QFileInfo(folder).absolutePath();
    const QString path = QString::fromStdString(JoinPath(parent.toStdString(), name->toStdString()));
    // Unlike New Folder, any existing entry of that name, file or folder, blocks the rename.
    if (QFileInfo::exists(path)) {
      TranslatedMessageDlg(this, Tr("Folder with the same name already exists. Please enter another name."),
                           MsgType::Warning, QMessageBox::Ok);
      return;
    }
    // A failed rename is turned into an exception so that the catch below shows it as an error
    // message.
    if (!QDir().rename(folder, path))
      throw std::runtime_error("The folder \"" + folder.toStdString() + "\" could not be renamed.");
    SelectFolder(path);
  } catch (const std::exception& e) {
    TranslatedMessageDlg(this, Tr(QString::fromStdString(e.what())), MsgType::Error, QMessageBox::Ok);
  }
}

void TFormFolderAndFormatSelection::Button2Click() {
  // Set before accept, because exec returns on accept and Choose reads Result right after.
  tag_ = 1;
  result_ = CurrentChoice();
  accept();
}

void TFormFolderAndFormatSelection::Button3Click() {
  // result_ stays as Prepare and FormShow left it, empty, so Choose gives nullopt.
  tag_ = 0;
  reject();
}

void TFormFolderAndFormatSelection::FormKeyDown(QKeyEvent* event, bool& handled) {
  // Keys other than Return and Enter pass on untouched.
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return;
  // Enter is consumed even when OK is disabled, so it never reaches the focused control.
  handled = true;
  if (Button2->isEnabled()) Button2Click();
}

bool TFormFolderAndFormatSelection::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    // The drop-downs' open lists keep their own Enter (it chooses an entry).
    auto* combo = qobject_cast<QComboBox*>(watched);
    // Only the drop-down whose list is open is exempt; a closed drop-down's Enter still means OK.
    if (!(combo && combo->view() && combo->view()->isVisible())) {
      bool handled = false;
      FormKeyDown(static_cast<QKeyEvent*>(event), handled);
      if (handled) return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace vantrel::app
